// The program native on Wayland under KWin with the desktop portal and its
// KDE backend (tests/support/with-kwin.sh starts them), as the member's first
// and second start: the desktop registers the quick-add shortcut in
// kglobalaccel, neither start asks the portal to bind it (each bind would
// open the desktop's shortcut settings), which a monitor of the bus sees, and
// Ctrl+Alt+Space pressed on a keyboard of the compositor toggles the
// quick-add panel, which takes what is typed. And with Plasma's tray watcher
// and a host, the tray item registers and the popover it opens closes on Esc;
// in Plasma's own tray applet the keys alone open the item's menu and its
// "Show Today" entry.
// What the program shows is read over the accessibility bus; the pictures go
// to the build's screenshots folder.
#include "ProgramHome.h"
#include "ShownWindows.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>
#include <QDBusUnixFileDescriptor>
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

const QString shots = QStringLiteral(MIRVON_SCREENSHOTS_DIR);
const QString panelTitle = QStringLiteral("Quick Add");
const QString panelField = QStringLiteral("New task");
const QString popoverTitle = QStringLiteral("Today \u2014 Mirvon");

// A keyboard plugged into the compositor (tests/support/FakeKeyboard.cpp):
// its keys go through KWin as a member's would. It joins the seat before the
// program starts, since a keyboard that joins later takes the focus away.
class CompositorKeyboard
{
public:
    CompositorKeyboard()
    {
        if (QStringLiteral(MIRVON_FAKE_KEYBOARD).isEmpty()) {
            m_error = "fake-keyboard was not built: install libwayland-dev and plasma-wayland-protocols "
                      "(scripts/install-deps.sh tests) and configure again";
            return;
        }
        m_tool.start(QStringLiteral(MIRVON_FAKE_KEYBOARD), {});
        if (!m_tool.waitForStarted(10000))
            m_error = "fake-keyboard did not start: " + m_tool.errorString().toStdString();
    }
    ~CompositorKeyboard()
    {
        m_tool.closeWriteChannel();
        if (!m_tool.waitForFinished(5000))
            m_tool.kill();
    }

    const std::string &error() const { return m_error; }

    // Sends one command (press ctrl+alt+space, type some text) and waits
    // until the compositor has taken its keys.
    ::testing::AssertionResult send(const QByteArray &command)
    {
        m_tool.write(command + '\n');
        QByteArray answer;
        const bool answered = QTest::qWaitFor(
            [&] {
                answer += m_tool.readAllStandardOutput();
                return answer.endsWith('\n') || m_tool.state() == QProcess::NotRunning;
            },
            10000);
        if (answered && answer.trimmed() == "ok")
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << command.toStdString() << ": " << answer.toStdString()
                                             << m_tool.readAllStandardError().toStdString();
    }

private:
    QProcess m_tool;
    std::string m_error;
};

// The screen as KWin composes it (its ScreenShot2 interface), saved as `name`.
void screenshot(const QString &name)
{
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    QDBusInterface kwin(QStringLiteral("org.kde.KWin"), QStringLiteral("/org/kde/KWin/ScreenShot2"),
                        QStringLiteral("org.kde.KWin.ScreenShot2"), QDBusConnection::sessionBus());
    const QDBusReply<QVariantMap> reply =
        kwin.call(QStringLiteral("CaptureArea"), 0, 0, 1280u, 800u, QVariantMap{},
                  QVariant::fromValue(QDBusUnixFileDescriptor(fds[1])));
    close(fds[1]);
    QByteArray data;
    char chunk[65536];
    for (ssize_t n; (n = read(fds[0], chunk, sizeof chunk)) > 0;)
        data.append(chunk, n);
    close(fds[0]);
    ASSERT_TRUE(reply.isValid()) << reply.error().message().toStdString();
    const QVariantMap info = reply.value();
    const int width = info.value(QStringLiteral("width")).toInt();
    const int height = info.value(QStringLiteral("height")).toInt();
    const int stride = info.value(QStringLiteral("stride")).toInt();
    const auto format = QImage::Format(info.value(QStringLiteral("format")).toInt());
    ASSERT_EQ(data.size(), qsizetype(stride) * height) << "KWin wrote a short picture";
    QDir().mkpath(shots);
    EXPECT_TRUE(QImage(reinterpret_cast<const uchar *>(data.constData()), width, height, stride, format)
                    .save(shots + u'/' + name));
}

// The kglobalaccel component that holds a shortcut named `name`; empty when none does.
QString componentHolding(const QString &name)
{
    QDBusInterface accel(QStringLiteral("org.kde.kglobalaccel"), QStringLiteral("/kglobalaccel"),
                         QStringLiteral("org.kde.KGlobalAccel"), QDBusConnection::sessionBus());
    const QDBusReply<QList<QDBusObjectPath>> components = accel.call(QStringLiteral("allComponents"));
    for (const QDBusObjectPath &path : components.value()) {
        QDBusInterface component(QStringLiteral("org.kde.kglobalaccel"), path.path(),
                                 QStringLiteral("org.kde.kglobalaccel.Component"), QDBusConnection::sessionBus());
        const QDBusReply<QStringList> shortcuts = component.call(QStringLiteral("shortcutNames"));
        if (shortcuts.value().contains(name))
            return path.path();
    }
    return {};
}

TEST(KWinDesktop, ThePortalRegistersTheHotKeyOnceAndItsPressesThroughTheCompositorToggleThePanel)
{
    ASSERT_EQ(qEnvironmentVariable("XDG_CURRENT_DESKTOP"), "KDE") << "run through tests/support/with-kwin.sh (ctest does)";
    CompositorKeyboard keyboard;
    ASSERT_EQ(keyboard.error(), "");
    ProgramHome home;
    ASSERT_TRUE(home.isValid());
    const QProcessEnvironment env = home.environment(QProcessEnvironment::systemEnvironment());

    // Every call to the portal's global shortcuts, as the bus carries it.
    QProcess monitor;
    monitor.start(QStringLiteral("dbus-monitor"),
                  {"--session", "type='method_call',interface='org.freedesktop.portal.GlobalShortcuts'"});
    ASSERT_TRUE(monitor.waitForStarted(10000));
    QByteArray calls;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (calls += monitor.readAllStandardOutput()).contains("NameAcquired"); },
                                10000))
        << "dbus-monitor did not start: " << monitor.readAllStandardError().toStdString();

    for (int start = 1; start <= 2; ++start) {
        SCOPED_TRACE(start == 1 ? "first start" : "second start");
        QProcess app;
        app.setProcessEnvironment(env);
        app.start(QStringLiteral(MIRVON_BINARY), {});
        ASSERT_TRUE(app.waitForStarted(10000));
        QByteArray errors;
        const bool settled = QTest::qWaitFor(
            [&] {
                errors += app.readAllStandardError();
                return errors.contains("mirvon.hotkey") || app.state() == QProcess::NotRunning;
            },
            30000);
        ASSERT_TRUE(settled) << "the hot key never settled: " << errors.toStdString();
        EXPECT_TRUE(errors.contains("through the desktop portal: Ctrl+Alt+Space")) << errors.toStdString();
        // KWin alone hosts no tray (Plasma's panel does): said once.
        EXPECT_EQ(errors.count("no system tray on this desktop"), 1) << errors.toStdString();
        const QString component = componentHolding(QStringLiteral("quick-add"));
        ASSERT_FALSE(component.isEmpty()) << "kglobalaccel does not hold the shortcut";
        if (start == 2) {
            // The chord on the compositor's keyboard goes from KWin through
            // kglobalaccel and the portal to the program, which shows its
            // panel; typed keys land in its field; the chord again hides it.
            QByteArray out;
            app.setReadChannel(QProcess::StandardOutput);
            ASSERT_TRUE(keyboard.send("press ctrl+alt+space"));
            ASSERT_TRUE(QTest::qWaitFor([&] { return (out += app.readAllStandardOutput()).contains("quick-add shown"); },
                                        20000))
                << "no panel for the press: " << app.readAllStandardError().toStdString();
            // Keys go where the compositor has put the focus: typed once the panel has it.
            std::optional<ScreenReaderNode> panel;
            ASSERT_TRUE(QTest::qWaitFor(
                [&] {
                    return (panel = ShownWindows::window(app.processId(), panelTitle))
                           && panel->has(QStringLiteral("active"));
                },
                20000))
                << (panel ? "the panel never took the focus: " + panel->states.join(u' ').toStdString()
                          : std::string("no panel on screen"));
            screenshot(QStringLiteral("kwin-quick-add-shown.png"));
            ASSERT_TRUE(keyboard.send("type Buy milk #home"));
            std::optional<QString> typed;
            EXPECT_TRUE(QTest::qWaitFor(
                [&] {
                    return (typed = ShownWindows::fieldText(app.processId(), panelTitle, panelField))
                           == "Buy milk #home";
                },
                20000))
                << "the panel's field holds " << typed.value_or(QStringLiteral("(no field)")).toStdString();
            screenshot(QStringLiteral("kwin-quick-add-typed.png"));
            ASSERT_TRUE(keyboard.send("press ctrl+alt+space"));
            EXPECT_TRUE(QTest::qWaitFor(
                [&] { return (out += app.readAllStandardOutput()).contains("quick-add hidden"); }, 20000));
        }
        app.terminate();
        app.waitForFinished(10000);
    }
    // Every call of both starts reached the monitor (the counts below say which were missing).
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return (calls += monitor.readAllStandardOutput()).count("member=ListShortcuts") >= 2; }, 10000));
    monitor.kill();
    monitor.waitForFinished();
    EXPECT_EQ(calls.count("member=CreateSession"), 2) << calls.toStdString();
    EXPECT_EQ(calls.count("member=ListShortcuts"), 2) << calls.toStdString();
    EXPECT_EQ(calls.count("member=BindShortcuts"), 0) << calls.toStdString();
}

// What Plasma's tray does on the bus: it has kded load the tray watcher and
// registers itself as the host that shows the items.
class TrayHost
{
public:
    TrayHost() : m_name(QStringLiteral("org.kde.StatusNotifierHost-%1").arg(QCoreApplication::applicationPid()))
    {
        QDBusInterface kded(QStringLiteral("org.kde.kded5"), QStringLiteral("/kded"), QStringLiteral("org.kde.kded5"),
                            QDBusConnection::sessionBus());
        const QDBusReply<bool> loaded = kded.call(QStringLiteral("loadModule"), QStringLiteral("statusnotifierwatcher"));
        if (!loaded.isValid() || !loaded.value()) {
            m_error = "kded5 did not load the tray watcher: " + loaded.error().message().toStdString();
            return;
        }
        if (!QDBusConnection::sessionBus().registerService(m_name)) {
            m_error = "the host's bus name was taken";
            return;
        }
        const QDBusMessage registered = watcher().call(QStringLiteral("RegisterStatusNotifierHost"), m_name);
        if (registered.type() == QDBusMessage::ErrorMessage)
            m_error = "the watcher refused the host: " + registered.errorMessage().toStdString();
    }

    const std::string &error() const { return m_error; }

    static QDBusInterface watcher()
    {
        return QDBusInterface(QStringLiteral("org.kde.StatusNotifierWatcher"), QStringLiteral("/StatusNotifierWatcher"),
                              QStringLiteral("org.kde.StatusNotifierWatcher"), QDBusConnection::sessionBus());
    }

private:
    QString m_name;
    std::string m_error;
};

// The program started with a tray host on the bus, and its tray item as the
// host sees it: "service/path", or the service alone at the usual path.
struct TrayApp
{
    ProgramHome home;
    QProcess app;
    QString service;
    QString path;

    void start()
    {
        ASSERT_TRUE(home.isValid());
        app.setProcessEnvironment(home.environment(QProcessEnvironment::systemEnvironment()));
        app.start(QStringLiteral(MIRVON_BINARY), {});
        ASSERT_TRUE(app.waitForStarted(10000));
        QByteArray out;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                out += app.readAllStandardOutput();
                return out.contains("tray-ready") || app.state() == QProcess::NotRunning;
            },
            30000));
        ASSERT_TRUE(out.contains("tray-ready")) << app.readAllStandardError().toStdString();
        QStringList items;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                items = TrayHost::watcher().property("RegisteredStatusNotifierItems").toStringList();
                return !items.isEmpty();
            },
            20000))
            << "no tray item registered with the watcher: " << app.readAllStandardError().toStdString();
        ASSERT_EQ(items.size(), 1) << items.join(u' ').toStdString();
        const QString item = items.first();
        const qsizetype slash = item.indexOf(u'/');
        service = slash > 0 ? item.left(slash) : item;
        path = slash > 0 ? item.mid(slash) : QStringLiteral("/StatusNotifierItem");
    }

    QDBusInterface item() const
    {
        return QDBusInterface(service, path, QStringLiteral("org.kde.StatusNotifierItem"), QDBusConnection::sessionBus());
    }

    // The popover on screen with the focus in it, as the compositor gave it.
    ::testing::AssertionResult popoverHasTheFocus()
    {
        std::optional<ScreenReaderNode> popover;
        const bool active = QTest::qWaitFor(
            [&] {
                return (popover = ShownWindows::window(app.processId(), popoverTitle))
                       && popover->has(QStringLiteral("active"));
            },
            20000);
        if (!active)
            return ::testing::AssertionFailure()
                   << (popover ? "the popover never took the focus: " + popover->states.join(u' ').toStdString()
                               : std::string("no popover opened"));
        const auto focused = popover->findAll([](const ScreenReaderNode &n) { return n.has(QStringLiteral("focused")); });
        if (focused.isEmpty())
            return ::testing::AssertionFailure() << "nothing in the popover has the focus";
        return ::testing::AssertionSuccess() << "focus on " << focused.first().spokenName().toStdString();
    }

    void quit()
    {
        app.terminate();
        ASSERT_TRUE(app.waitForFinished(10000));
        const QString errors = QString::fromUtf8(app.readAllStandardError());
        EXPECT_FALSE(errors.contains(QLatin1String("no system tray"))) << errors.toStdString();
    }
};

TEST(KWinDesktop, TheTrayItemRegistersWithPlasmasWatcherAndItsPopoverClosesOnEsc)
{
    ASSERT_EQ(qEnvironmentVariable("XDG_CURRENT_DESKTOP"), "KDE") << "run through tests/support/with-kwin.sh (ctest does)";
    CompositorKeyboard keyboard;
    ASSERT_EQ(keyboard.error(), "");
    TrayHost host;
    ASSERT_EQ(host.error(), "");
    TrayApp running;
    running.start();
    if (HasFatalFailure())
        return;
    QProcess &app = running.app;
    QDBusInterface tray = running.item();

    // A click on the item, as the host passes it on.
    const QDBusMessage activated = tray.call(QStringLiteral("Activate"), 1200, 10);
    ASSERT_NE(activated.type(), QDBusMessage::ErrorMessage) << activated.errorMessage().toStdString();
    // Esc goes where the compositor has put the focus: pressed once the popover has it.
    ASSERT_TRUE(running.popoverHasTheFocus());
    screenshot(QStringLiteral("kwin-popover.png"));
    ASSERT_TRUE(keyboard.send("press escape"));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return !ShownWindows::window(app.processId(), popoverTitle).has_value(); }, 20000))
        << "Esc did not close the popover";
    running.quit();
}

// One entry of a menu the item exports over com.canonical.dbusmenu.
struct MenuEntry
{
    int id = 0;
    QVariantMap properties;
    QList<MenuEntry> children;

    static MenuEntry read(const QDBusArgument &argument)
    {
        MenuEntry entry;
        argument.beginStructure();
        argument >> entry.id >> entry.properties;
        argument.beginArray();
        while (!argument.atEnd()) {
            QDBusVariant child;
            argument >> child;
            entry.children.append(read(child.variant().value<QDBusArgument>()));
        }
        argument.endArray();
        argument.endStructure();
        return entry;
    }

    // The label as read, its mnemonic marker ("_") taken out.
    QString label() const { return properties.value(QStringLiteral("label")).toString().remove(u'_'); }
};

// The tray's menu as a keyboard-driven host shows it: the host reads the
// item's exported menu, the member moves to "Show Today" with the arrows and
// presses Return, and the host sends the item's "clicked" event. The popover
// then opens with the focus inside it, so the keys go on there.
TEST(KWinDesktop, ShowTodayFromTheTraysMenuOpensThePopoverWithTheFocusInIt)
{
    ASSERT_EQ(qEnvironmentVariable("XDG_CURRENT_DESKTOP"), "KDE") << "run through tests/support/with-kwin.sh (ctest does)";
    CompositorKeyboard keyboard;
    ASSERT_EQ(keyboard.error(), "");
    TrayHost host;
    ASSERT_EQ(host.error(), "");
    TrayApp running;
    running.start();
    if (HasFatalFailure())
        return;
    const QDBusInterface tray = running.item();
    const QDBusObjectPath menuPath = tray.property("Menu").value<QDBusObjectPath>();
    ASSERT_FALSE(menuPath.path().isEmpty()) << "the tray item exports no menu";
    QDBusInterface menu(running.service, menuPath.path(), QStringLiteral("com.canonical.dbusmenu"), QDBusConnection::sessionBus());
    // The host opens the menu: it tells the item, then reads what it shows.
    (void)menu.call(QStringLiteral("AboutToShow"), 0);
    const QDBusMessage layout = menu.call(QStringLiteral("GetLayout"), 0, -1, QStringList());
    ASSERT_NE(layout.type(), QDBusMessage::ErrorMessage) << layout.errorMessage().toStdString();
    ASSERT_EQ(layout.arguments().size(), 2);
    const MenuEntry root = MenuEntry::read(layout.arguments().at(1).value<QDBusArgument>());
    QStringList labels;
    std::optional<MenuEntry> showToday;
    for (const MenuEntry &entry : root.children) {
        labels.append(entry.label());
        if (entry.label() == QStringLiteral("Show Today"))
            showToday = entry;
    }
    ASSERT_TRUE(showToday) << "the menu reads " << labels.join(QStringLiteral(", ")).toStdString();
    EXPECT_TRUE(showToday->properties.value(QStringLiteral("label")).toString().contains(u'_'))
        << "the entry has no letter for the keyboard";
    EXPECT_NE(showToday->properties.value(QStringLiteral("enabled"), true).toBool(), false);

    const QDBusMessage clicked = menu.call(QStringLiteral("Event"), showToday->id, QStringLiteral("clicked"),
                                           QVariant::fromValue(QDBusVariant(QVariant(0))), uint(0));
    ASSERT_NE(clicked.type(), QDBusMessage::ErrorMessage) << clicked.errorMessage().toStdString();
    EXPECT_TRUE(running.popoverHasTheFocus());
    screenshot(QStringLiteral("kwin-popover-from-menu.png"));
    // The keys reach it: Esc closes it.
    ASSERT_TRUE(keyboard.send("press escape"));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return !ShownWindows::window(running.app.processId(), popoverTitle).has_value(); }, 20000))
        << "Esc did not close the popover";
    running.quit();
}

// Plasma's own tray applet (plasmawindowed runs it in a window of its own,
// as the panel would hold it): it registers as the host, shows the items and
// draws an item's exported menu, which its keys walk. Started after the
// program, so that its window is the one the compositor gives the keyboard.
class PlasmaTray
{
public:
    PlasmaTray()
    {
        m_shell.setProcessChannelMode(QProcess::MergedChannels);
        m_shell.start(QStringLiteral("plasmawindowed"), {QStringLiteral("org.kde.plasma.systemtray")});
        if (!m_shell.waitForStarted(10000))
            m_error = "plasmawindowed did not start (package plasma-workspace): " + m_shell.errorString().toStdString();
    }
    ~PlasmaTray()
    {
        m_shell.terminate();
        if (!m_shell.waitForFinished(10000))
            m_shell.kill();
    }

    const std::string &error() const { return m_error; }
    qint64 pid() const { return m_shell.processId(); }
    QString output() { return QString::fromUtf8(m_shell.readAll()); }

private:
    QProcess m_shell;
    std::string m_error;
};

// The program started, then Plasma's tray; the member tabs to the item,
// opens its menu with the Menu key and chooses "Show Today" with `choose`;
// the popover opens with the focus in it. The bus shows that the host sent
// the menu entry's click, not a click on the item (Return on the item alone
// opens the popover too). Pictures are named after `shot`.
void showTodayFromPlasmasTray(CompositorKeyboard &keyboard, const QList<QByteArray> &choose, const QString &shot)
{
    // The watcher the applet registers with, as kded holds it in a session.
    QDBusInterface kded(QStringLiteral("org.kde.kded5"), QStringLiteral("/kded"), QStringLiteral("org.kde.kded5"),
                        QDBusConnection::sessionBus());
    const QDBusReply<bool> loaded = kded.call(QStringLiteral("loadModule"), QStringLiteral("statusnotifierwatcher"));
    ASSERT_TRUE(loaded.isValid() && loaded.value()) << "kded5 did not load the tray watcher: "
                                                     << loaded.error().message().toStdString();
    TrayApp running;
    running.start();
    if (::testing::Test::HasFatalFailure())
        return;

    QProcess monitor;
    monitor.start(QStringLiteral("dbus-monitor"),
                  {"--session", "type='method_call',interface='com.canonical.dbusmenu'",
                   "type='method_call',interface='org.kde.StatusNotifierItem'"});
    ASSERT_TRUE(monitor.waitForStarted(10000));
    QByteArray calls;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (calls += monitor.readAllStandardOutput()).contains("NameAcquired"); },
                                10000))
        << "dbus-monitor did not start: " << monitor.readAllStandardError().toStdString();

    PlasmaTray tray;
    ASSERT_EQ(tray.error(), "");
    const QString trayTitle = QStringLiteral("System Tray");
    // The item as the applet shows it: a button named after the program.
    const auto trayItem = [&]() -> std::optional<ScreenReaderNode> {
        const std::optional<ScreenReaderNode> window = ShownWindows::window(tray.pid(), trayTitle);
        if (!window)
            return std::nullopt;
        const auto buttons = window->findAll([](const ScreenReaderNode &n) {
            return n.role == QStringLiteral("push button") && n.name == QStringLiteral("Mirvon");
        });
        return buttons.isEmpty() ? std::nullopt : std::optional(buttons.first());
    };
    std::optional<ScreenReaderNode> window;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (window = ShownWindows::window(tray.pid(), trayTitle)) && window->has(QStringLiteral("active")); },
        30000))
        << "Plasma's tray never took the keyboard: " << tray.output().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return trayItem().has_value(); }, 20000)) << "Plasma's tray does not show the item";

    ASSERT_TRUE(keyboard.send("press tab"));
    std::optional<ScreenReaderNode> item;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (item = trayItem()) && item->has(QStringLiteral("focused")); }, 20000))
        << "Tab did not reach the item: " << (item ? item->states.join(u' ').toStdString() : std::string("gone"));
    // The host reads the menu ahead; it tells the program as it shows it,
    // and the keys go on once it has.
    calls += monitor.readAllStandardOutput();
    const qsizetype beforeMenu = calls.size();
    ASSERT_TRUE(keyboard.send("press menu"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (calls += monitor.readAllStandardOutput()).indexOf("string \"opened\"", beforeMenu) >= 0; },
        20000))
        << "the Menu key opened no menu: " << calls.mid(beforeMenu).toStdString();
    screenshot(shot + QStringLiteral("-menu.png"));
    for (const QByteArray &keys : choose) {
        ASSERT_TRUE(keyboard.send(keys));
        screenshot(shot + u'-' + QString::fromLatin1(keys).replace(u' ', u'-') + QStringLiteral(".png"));
    }
    EXPECT_TRUE(running.popoverHasTheFocus());
    screenshot(shot + QStringLiteral("-popover.png"));

    calls += monitor.readAllStandardOutput();
    monitor.kill();
    monitor.waitForFinished();
    EXPECT_TRUE(calls.contains("string \"clicked\"")) << calls.toStdString();
    EXPECT_FALSE(calls.contains("member=Activate")) << calls.toStdString();
    running.quit();
}

// Plasma's tray walked with the keys alone: the entry chosen with the arrows
// and Return, and by its letter.
TEST(KWinDesktop, PlasmasTrayOpensTheItemsMenuByKeysAndShowTodayOpensThePopover)
{
    ASSERT_EQ(qEnvironmentVariable("XDG_CURRENT_DESKTOP"), "KDE") << "run through tests/support/with-kwin.sh (ctest does)";
    CompositorKeyboard keyboard;
    ASSERT_EQ(keyboard.error(), "");
    const struct
    {
        const char *way;
        QList<QByteArray> keys;
    } ways[] = {
        {"down-return", {"press down", "press enter"}},
        {"letter", {"type t"}},
    };
    for (const auto &way : ways) {
        SCOPED_TRACE(way.way);
        showTodayFromPlasmasTray(keyboard, way.keys, QStringLiteral("kwin-plasma-tray-") + QLatin1String(way.way));
        if (HasFatalFailure())
            return;
    }
}

} // namespace
