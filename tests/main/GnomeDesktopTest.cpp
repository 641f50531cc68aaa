// The program native on Wayland on GNOME Shell, which has no tray host and no
// portal for global shortcuts (tests/support/with-gnome.sh starts it): it
// says once that there is no tray, `mirvon --quick-add` opens the panel in
// the running copy and keys typed through the compositor land in it, Esc
// closes it, and closing the main window, the last one, ends the program.
// What it shows is read over the accessibility bus.
#include "ProgramHome.h"
#include "ShownWindows.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// X keysyms the remote keyboard sends.
constexpr uint escape = 0xff1b;
constexpr uint altLeft = 0xffe9;
constexpr uint f4 = 0xffc1;

// A keyboard of mutter's remote-desktop interface: its keys go through the
// compositor as a member's would. Its session starts before the program, as
// a keyboard that joins the seat later takes the focus away for a moment.
class RemoteKeyboard
{
public:
    RemoteKeyboard()
    {
        QDBusInterface desktop(QStringLiteral("org.gnome.Mutter.RemoteDesktop"),
                               QStringLiteral("/org/gnome/Mutter/RemoteDesktop"),
                               QStringLiteral("org.gnome.Mutter.RemoteDesktop"), QDBusConnection::sessionBus());
        const QDBusReply<QDBusObjectPath> session = desktop.call(QStringLiteral("CreateSession"));
        if (!session.isValid()) {
            m_error = "no remote-desktop session: " + session.error().message().toStdString();
            return;
        }
        m_session = session.value().path();
        if (const QDBusMessage started = call(QStringLiteral("Start"), {});
            started.type() == QDBusMessage::ErrorMessage)
            m_error = "the remote-desktop session did not start: " + started.errorMessage().toStdString();
    }
    ~RemoteKeyboard()
    {
        if (!m_session.isEmpty())
            call(QStringLiteral("Stop"), {});
    }

    const std::string &error() const { return m_error; }

    // Holds the keys in order and lets go in reverse.
    ::testing::AssertionResult press(std::initializer_list<uint> keysyms)
    {
        for (const uint keysym : keysyms)
            if (auto sent = send(keysym, true); !sent)
                return sent;
        for (auto it = std::rbegin(keysyms); it != std::rend(keysyms); ++it)
            if (auto sent = send(*it, false); !sent)
                return sent;
        return ::testing::AssertionSuccess();
    }

    ::testing::AssertionResult type(const QString &text)
    {
        for (const QChar c : text)
            if (auto pressed = press({c.unicode()}); !pressed)
                return pressed;
        return ::testing::AssertionSuccess();
    }

private:
    QDBusMessage call(const QString &method, const QVariantList &arguments)
    {
        QDBusInterface session(QStringLiteral("org.gnome.Mutter.RemoteDesktop"), m_session,
                               QStringLiteral("org.gnome.Mutter.RemoteDesktop.Session"),
                               QDBusConnection::sessionBus());
        return session.callWithArgumentList(QDBus::Block, method, arguments);
    }

    ::testing::AssertionResult send(uint keysym, bool down)
    {
        const QDBusMessage reply = call(QStringLiteral("NotifyKeyboardKeysym"), {keysym, down});
        if (reply.type() == QDBusMessage::ErrorMessage)
            return ::testing::AssertionFailure() << "keysym " << keysym << ": " << reply.errorMessage().toStdString();
        return ::testing::AssertionSuccess();
    }

    QString m_session;
    std::string m_error;
};

TEST(GnomeDesktop, QuickAddCommandOpensThePanelAndWithNoTrayTheLastWindowEndsTheRun)
{
    ASSERT_EQ(qEnvironmentVariable("XDG_CURRENT_DESKTOP"), "GNOME") << "run through tests/support/with-gnome.sh (ctest does)";
    RemoteKeyboard keyboard;
    ASSERT_EQ(keyboard.error(), "");
    // GNOME starts in its overview; Esc leaves it for the desktop.
    ASSERT_TRUE(keyboard.press({escape}));
    ProgramHome home;
    ASSERT_TRUE(home.isValid());
    const QProcessEnvironment env = home.environment(QProcessEnvironment::systemEnvironment());

    QProcess app;
    app.setProcessEnvironment(env);
    app.start(QStringLiteral(MIRVON_BINARY), {});
    ASSERT_TRUE(app.waitForStarted(10000));
    QByteArray errors;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            errors += app.readAllStandardError();
            return errors.contains("mirvon.hotkey") || app.state() == QProcess::NotRunning;
        },
        30000))
        << errors.toStdString();
    ASSERT_EQ(app.state(), QProcess::Running) << errors.toStdString();
    const QString mainTitle = QStringLiteral("Mirvon");
    ASSERT_TRUE(QTest::qWaitFor([&] { return ShownWindows::window(app.processId(), mainTitle).has_value(); }, 20000))
        << "no main window on screen";

    // The command a member binds to a key in GNOME's keyboard settings.
    QProcess command;
    command.setProcessEnvironment(env);
    command.start(QStringLiteral(MIRVON_BINARY), {QStringLiteral("--quick-add")});
    ASSERT_TRUE(command.waitForFinished(20000));
    EXPECT_EQ(command.exitCode(), 0) << command.readAllStandardError().toStdString();
    const QString panelTitle = QStringLiteral("Quick Add");
    std::optional<ScreenReaderNode> panel;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return (panel = ShownWindows::window(app.processId(), panelTitle)) && panel->has(QStringLiteral("active"));
        },
        20000))
        << (panel ? "the panel never took the focus: " + panel->states.join(u' ').toStdString()
                  : std::string("no panel on screen"));
    ASSERT_TRUE(keyboard.type(QStringLiteral("buy milk")));
    std::optional<QString> typed;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return (typed = ShownWindows::fieldText(app.processId(), panelTitle, QStringLiteral("New task")))
                   == "buy milk";
        },
        20000))
        << "the panel's field holds " << typed.value_or(QStringLiteral("(no field)")).toStdString();
    ASSERT_TRUE(keyboard.press({escape}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !ShownWindows::window(app.processId(), panelTitle).has_value(); }, 20000))
        << "Esc did not close the panel";

    // The main window has the focus back; closing it leaves nothing to come
    // back by (no tray, no hot key), so the program ends.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const auto main = ShownWindows::window(app.processId(), mainTitle);
            return main && main->has(QStringLiteral("active"));
        },
        20000))
        << "the main window did not get the focus back";
    ASSERT_TRUE(keyboard.press({altLeft, f4}));
    EXPECT_TRUE(app.waitForFinished(20000)) << "the program ran on with no window, tray or hot key";
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.exitCode(), 0);
    errors += app.readAllStandardError();
    EXPECT_EQ(errors.count("no system tray on this desktop"), 1) << errors.toStdString();
    if (app.state() != QProcess::NotRunning) {
        app.kill();
        app.waitForFinished();
    }
}

} // namespace
