// The hot key through the desktop portal's global shortcuts, on a private
// session bus the test starts, with a stand-in portal of its own
// (StandInPortal.h). The tests run offscreen: no X11
// grab is there, so the hot key goes to the portal. The settings window's
// hot-key row shows what came of it.
#include "GlobalHotKey.h"
#include "OrgStore.h"
#include "PictureChecks.h"
#include "PrivateBus.h"
#include "QuickAddPanel.h"
#include "QuickAddView.h"
#include "SettingsView.h"
#include "StandInPortal.h"
#include "TestAuth.h"
#include "Theme.h"
#include "UserDefaults.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDir>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace StandInPortal;

QStringList hotKeyLog;

void keepHotKeyLog(QtMsgType, const QMessageLogContext &context, const QString &text)
{
    if (context.category && QByteArray(context.category).startsWith("mirvon.hotkey"))
        hotKeyLog.append(text);
}

// One bus for the whole suite: the app side uses the process's session bus,
// which Qt connects to once.
class HotKeyPortal : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        bus = new PrivateBus;
        failure = bus->start();
        qputenv("DBUS_SESSION_BUS_ADDRESS", bus->address().toUtf8());
        // No X server: the member's own display must not get a key grab from
        // a test that finds no portal.
        qunsetenv("DISPLAY");
        StandInPortal::registerTypes();
    }
    static void TearDownTestSuite()
    {
        delete bus;
        bus = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected());
        hotKeyLog.clear();
        previousHandler = qInstallMessageHandler(keepHotKeyLog);
        qunsetenv("XDG_ACTIVATION_TOKEN");
    }
    void TearDown() override
    {
        qInstallMessageHandler(previousHandler);
        QDBusConnection::disconnectFromBus(QStringLiteral("portal"));
    }

    // Puts `object` on the bus as the portal, on a connection of its own.
    template <typename Portal> std::unique_ptr<Portal> startPortal()
    {
        QDBusConnection service = QDBusConnection::connectToBus(bus->address(), QStringLiteral("portal"));
        EXPECT_TRUE(service.isConnected());
        std::unique_ptr<Portal> portal;
        if constexpr (std::is_constructible_v<Portal, QDBusConnection>)
            portal = std::make_unique<Portal>(service);
        else
            portal = std::make_unique<Portal>();
        EXPECT_TRUE(service.registerObject(portalPath, portal.get(),
                                           QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals));
        EXPECT_TRUE(service.registerService(portalName));
        return portal;
    }

    // The settings window's hot-key row, as the member sees it.
    std::unique_ptr<SettingsView> settingsWindow()
    {
        EXPECT_TRUE(Theme::registerFonts());
        UserDefaults::useFile(scratch.filePath(QStringLiteral("defaults.json")));
        auto view = std::make_unique<SettingsView>(
            &auth.service, &orgs, &UserDefaults::shared(),
            LaunchAtLogin(QStringLiteral("mirvon-test"), QStringLiteral("Mirvon"), QStringLiteral("/opt/mirvon")));
        view->show();
        return view;
    }
    static QString hotKeyRow(QWidget *settings)
    {
        auto *label = settings->findChild<QLabel *>(QStringLiteral("hotKey"));
        return label ? label->text() : QStringLiteral("(no hot-key row)");
    }
    // The window as drawn: every row whole, inside the window and readable.
    static void expectWhole(QWidget *window, const QString &state)
    {
        SCOPED_TRACE(state.toStdString());
        QCoreApplication::sendPostedEvents(); // the layout after the row's last change
        const QStringList found = PictureChecks::faults(window);
        EXPECT_TRUE(found.isEmpty()) << PictureChecks::lines(found);
    }

    static bool settles(const GlobalHotKey &hotKey)
    {
        return QTest::qWaitFor([&] { return hotKey.path() != GlobalHotKey::Path::pending; }, 10000);
    }

    static inline PrivateBus *bus = nullptr;
    static inline QString failure;
    QtMessageHandler previousHandler = nullptr;
    QTemporaryDir scratch;
    TestAuth auth;
    OrgStore orgs;
};

TEST_F(HotKeyPortal, BindsQuickAddAndOpensThePanelOnEachActivation)
{
    auto portal = startPortal<FakeGlobalShortcuts>();
    auto hotKey = std::make_unique<GlobalHotKey>(GlobalHotKey::spaceKeysym, GlobalHotKey::quickAddModifiers);
    int changes = 0;
    QObject::connect(hotKey.get(), &GlobalHotKey::changed, [&] { ++changes; });
    ASSERT_TRUE(settles(*hotKey));
    ASSERT_EQ(hotKey->path(), GlobalHotKey::Path::portal) << hotKeyLog.join(u'\n').toStdString();

    // A session made with both tokens and the shortcut, listed, then the one
    // shortcut bound in it because the list did not have it yet.
    EXPECT_EQ(portal->caller, QDBusConnection::sessionBus().baseService());
    EXPECT_FALSE(portal->createOptions.value(QStringLiteral("handle_token")).toString().isEmpty());
    EXPECT_FALSE(portal->createOptions.value(QStringLiteral("session_handle_token")).toString().isEmpty());
    const auto offered = qdbus_cast<QList<StandInShortcut>>(
        portal->createOptions.value(QStringLiteral("shortcuts")).value<QDBusArgument>());
    ASSERT_EQ(offered.size(), 1);
    EXPECT_EQ(offered[0].id, "quick-add");
    EXPECT_EQ(offered[0].details.value(QStringLiteral("preferred_trigger")), "CTRL+ALT+space");
    EXPECT_EQ(portal->lists, 1);
    EXPECT_EQ(portal->binds, 1);
    EXPECT_EQ(portal->boundSession, portal->sessionPath);
    ASSERT_EQ(portal->boundShortcuts.size(), 1);
    EXPECT_EQ(portal->boundShortcuts[0].id, "quick-add");
    EXPECT_EQ(portal->boundShortcuts[0].details.value(QStringLiteral("preferred_trigger")), "CTRL+ALT+space");
    EXPECT_EQ(portal->boundShortcuts[0].details.value(QStringLiteral("description")),
              QString::fromLatin1(GlobalHotKey::portalDescription));
    EXPECT_EQ(portal->parentWindow, "");
    // The trigger the desktop chose, not the one asked for.
    EXPECT_EQ(hotKey->triggerText(), "Super+Q");
    EXPECT_EQ(hotKey->adviceText(), "");
    EXPECT_EQ(changes, 1);
    auto settings = settingsWindow();
    EXPECT_EQ(hotKeyRow(settings.get()), "Super+Q");
    expectWhole(settings.get(), QStringLiteral("settings-hotkey-portal"));

    // Wired as the program wires it: each press toggles the panel.
    QuickAddPanel panel([] { return new QuickAddView(QuickAddView::Context{nullptr, [] { return true; }}); });
    QStringList tokens;
    QObject::connect(hotKey.get(), &GlobalHotKey::pressed, &panel, [&](const QString &token) {
        tokens.append(token);
        QTimer::singleShot(0, &panel, &QuickAddPanel::toggle);
    });
    portal->activate(QStringLiteral("quick-add"), QStringLiteral("token-1"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel.isShown(); }, 10000)) << "Activated did not open the panel";
    EXPECT_EQ(tokens, QStringList{"token-1"});
    // Where Qt's Wayland window takes its activation from.
    EXPECT_EQ(qEnvironmentVariable("XDG_ACTIVATION_TOKEN"), "token-1");

    // Another session's shortcut, or another id, is not ours; the next press of
    // ours closes the panel again.
    portal->activate(QStringLiteral("quick-add"), QStringLiteral("other"),
                     portalPath + QStringLiteral("/session/1_99/someone_else"));
    portal->activate(QStringLiteral("another-shortcut"), QStringLiteral("other"));
    portal->activate(QStringLiteral("quick-add"), QStringLiteral("token-2"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return tokens.size() == 2; }, 10000));
    EXPECT_EQ(tokens, (QStringList{"token-1", "token-2"}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !panel.isShown(); }, 10000));

    // The member picks another trigger in the desktop's settings.
    portal->changeTrigger(QStringLiteral("Ctrl+Shift+K"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return hotKey->triggerText() == "Ctrl+Shift+K"; }, 10000));
    EXPECT_EQ(hotKeyRow(settings.get()), "Ctrl+Shift+K");
    // The desktop's words may be long, or look like markup: the row stays one
    // line inside the window, and shows them literally.
    const QString words = QStringLiteral("<b>Press</b> ") + QString(200, u'x');
    portal->changeTrigger(words);
    EXPECT_TRUE(QTest::qWaitFor([&] { return hotKey->triggerText() == words; }, 10000));
    auto *row = settings->findChild<QLabel *>(QStringLiteral("hotKey"));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->textFormat(), Qt::PlainText);
    EXPECT_TRUE(row->text().startsWith(QStringLiteral("<b>Press</b> x"))) << row->text().toStdString();
    EXPECT_LT(row->text().size(), words.size());
    QCoreApplication::sendPostedEvents(); // lays the window out again
    EXPECT_LE(row->mapTo(settings.get(), QPoint(row->width(), 0)).x(), settings->width());
    EXPECT_GE(row->mapTo(settings.get(), QPoint(0, 0)).x(), settings->width() / 3) << "the row's title is crowded out";
    expectWhole(settings.get(), QStringLiteral("settings-hotkey-long"));

    // Going away closes the session, which frees the shortcut.
    hotKey.reset();
    EXPECT_TRUE(QTest::qWaitFor([&] { return portal->session.closed; }, 10000));
}

TEST_F(HotKeyPortal, AnUnassignedTriggerSaysWhereToSetIt)
{
    auto portal = startPortal<FakeGlobalShortcuts>();
    portal->triggerDescription.clear();
    GlobalHotKey hotKey(GlobalHotKey::spaceKeysym, GlobalHotKey::quickAddModifiers);
    ASSERT_TRUE(settles(hotKey));
    EXPECT_EQ(hotKey.path(), GlobalHotKey::Path::portal);
    EXPECT_EQ(hotKey.triggerText(), "Not assigned \u2014 set it in your desktop's shortcut settings");
    EXPECT_EQ(hotKey.adviceText(), "");
}

// Desktops keep the shortcut under the session's token, and open their
// shortcut settings (or a dialog) on every bind: each start uses the same
// token, finds the shortcut listed once the desktop has it, and binds nothing
// then. A desktop that takes shortcuts only with the session and answers a
// bind with nothing gets them that way, and is never asked to bind.
TEST_F(HotKeyPortal, EachDesktopBindsTheShortcutOnceAcrossStarts)
{
    using Registers = FakeGlobalShortcuts::Registers;
    struct Case
    {
        const char *what;
        Registers registers;
        int bindsAtFirstStart;
    };
    const Case cases[] = {
        {"registered by the bind", Registers::onBind, 1},
        {"registered with the session only, the bind answered empty", Registers::onCreateSession, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto portal = startPortal<FakeGlobalShortcuts>();
        portal->registers = c.registers;
        QString firstToken;
        for (int start = 1; start <= 2; ++start) {
            SCOPED_TRACE(start == 1 ? "first start" : "second start");
            GlobalHotKey hotKey(GlobalHotKey::spaceKeysym, GlobalHotKey::quickAddModifiers);
            ASSERT_TRUE(settles(hotKey));
            ASSERT_EQ(hotKey.path(), GlobalHotKey::Path::portal) << hotKeyLog.join(u'\n').toStdString();
            EXPECT_EQ(hotKey.triggerText(), "Super+Q");
            EXPECT_EQ(portal->binds, c.bindsAtFirstStart);
            const QString token = portal->createOptions.value(QStringLiteral("session_handle_token")).toString();
            if (start == 1)
                firstToken = token;
            EXPECT_EQ(token, firstToken);
            // Presses come in this start's session.
            bool pressed = false;
            QObject::connect(&hotKey, &GlobalHotKey::pressed, [&] { pressed = true; });
            portal->activate(QStringLiteral("quick-add"), QString());
            EXPECT_TRUE(QTest::qWaitFor([&] { return pressed; }, 10000));
        }
        portal.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("portal"));
        ASSERT_TRUE(QTest::qWaitFor(
            [] { return !QDBusConnection::sessionBus().interface()->isServiceRegistered(portalName); }, 5000));
    }
}

// Without X11 and without a portal that binds it, there is no hot key: the log
// says so once, and the trigger text says so to the member.
TEST_F(HotKeyPortal, WithoutAPortalThatBindsItTheHotKeyIsOffAndSaysSoOnce)
{
    struct Case
    {
        const char *what;
        std::function<std::shared_ptr<QObject>()> portal;
    };
    const Case cases[] = {
        {"no portal on the bus", [] { return std::shared_ptr<QObject>(); }},
        {"a portal without global shortcuts", [this] { return std::shared_ptr<QObject>(startPortal<FakeSettingsOnly>()); }},
        {"the session refused",
         [this] {
             auto portal = startPortal<FakeGlobalShortcuts>();
             portal->createResponse = 2;
             return std::shared_ptr<QObject>(std::move(portal));
         }},
        {"the member declined the binding",
         [this] {
             auto portal = startPortal<FakeGlobalShortcuts>();
             portal->bindResponse = 1;
             return std::shared_ptr<QObject>(std::move(portal));
         }},
        {"the bind answered with nothing and nothing is listed",
         [this] {
             auto portal = startPortal<FakeGlobalShortcuts>();
             portal->registers = FakeGlobalShortcuts::Registers::never;
             return std::shared_ptr<QObject>(std::move(portal));
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        hotKeyLog.clear();
        std::shared_ptr<QObject> portal = c.portal();
        GlobalHotKey hotKey(GlobalHotKey::spaceKeysym, GlobalHotKey::quickAddModifiers);
        auto settings = settingsWindow();
        ASSERT_TRUE(settles(hotKey));
        EXPECT_EQ(hotKeyRow(settings.get()), QString::fromLatin1(GlobalHotKey::unavailableText));
        // The way that works everywhere: a key bound to the command.
        auto *advice = settings->findChild<QLabel *>(QStringLiteral("hotKeyAdvice"));
        ASSERT_NE(advice, nullptr);
        EXPECT_TRUE(advice->isVisible());
        EXPECT_TRUE(advice->text().contains(QStringLiteral("mirvon --quick-add"))) << advice->text().toStdString();
        if (portal == nullptr)
            expectWhole(settings.get(), QStringLiteral("settings-hotkey-off"));
        EXPECT_EQ(hotKey.path(), GlobalHotKey::Path::none);
        EXPECT_FALSE(hotKey.isRegistered());
        EXPECT_EQ(hotKey.triggerText(), QString::fromLatin1(GlobalHotKey::unavailableText));
        EXPECT_EQ(hotKeyLog.filter(QStringLiteral("hot key is off")).size(), 1) << hotKeyLog.join(u'\n').toStdString();
        portal.reset(); // it holds the connection open
        QDBusConnection::disconnectFromBus(QStringLiteral("portal"));
        ASSERT_TRUE(QTest::qWaitFor(
            [] { return !QDBusConnection::sessionBus().interface()->isServiceRegistered(portalName); }, 5000));
    }
}

TEST(GlobalHotKeyTrigger, PortalSyntax)
{
    using H = GlobalHotKey;
    EXPECT_EQ(H::portalTrigger(H::spaceKeysym, H::quickAddModifiers), "CTRL+ALT+space");
    EXPECT_EQ(H::portalTrigger('k', H::Control | H::Shift | H::Super), "CTRL+SHIFT+LOGO+k");
    EXPECT_EQ(H::portalTrigger('7', H::Alt), "ALT+7");
    // No name for it here: the desktop asks the member instead.
    EXPECT_EQ(H::portalTrigger(0xff0d /* Return */, H::Control), "");
}

} // namespace

