// The program native on Wayland under KWin with the desktop portal and its
// KDE backend (tests/support/with-kwin.sh starts them), as the member's first
// and second start: the desktop registers the quick-add shortcut in
// kglobalaccel, neither start asks the portal to bind it (each bind would
// open the desktop's shortcut settings), which a monitor of the bus sees, and
// a press of it that kglobalaccel reports toggles the quick-add panel.
#include "ProgramHome.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

namespace {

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

// The shortcut pressed as kglobalaccel reports a press to its owner.
void press(const QString &component)
{
    QDBusInterface accel(QStringLiteral("org.kde.kglobalaccel"), component,
                         QStringLiteral("org.kde.kglobalaccel.Component"), QDBusConnection::sessionBus());
    const QDBusMessage reply = accel.call(QStringLiteral("invokeShortcut"), QStringLiteral("quick-add"),
                                          QStringLiteral("default"));
    EXPECT_NE(reply.type(), QDBusMessage::ErrorMessage) << reply.errorMessage().toStdString();
}

TEST(KWinDesktop, ThePortalRegistersTheHotKeyOnceAndItsPressesToggleThePanel)
{
    ASSERT_EQ(qEnvironmentVariable("XDG_CURRENT_DESKTOP"), "KDE") << "run through tests/support/with-kwin.sh (ctest does)";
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
            // A press goes from kglobalaccel through the portal to the
            // program, which shows its panel; the next press hides it.
            QByteArray out;
            app.setReadChannel(QProcess::StandardOutput);
            press(component);
            EXPECT_TRUE(QTest::qWaitFor([&] { return (out += app.readAllStandardOutput()).contains("quick-add shown"); },
                                        20000))
                << "no panel for the press: " << app.readAllStandardError().toStdString();
            press(component);
            EXPECT_TRUE(QTest::qWaitFor(
                [&] { return (out += app.readAllStandardOutput()).contains("quick-add hidden"); }, 20000));
        }
        app.terminate();
        app.waitForFinished(10000);
    }
    QTest::qWaitFor([&] { return (calls += monitor.readAllStandardOutput()).count("member=ListShortcuts") >= 2; },
                    10000);
    monitor.kill();
    monitor.waitForFinished();
    EXPECT_EQ(calls.count("member=CreateSession"), 2) << calls.toStdString();
    EXPECT_EQ(calls.count("member=ListShortcuts"), 2) << calls.toStdString();
    EXPECT_EQ(calls.count("member=BindShortcuts"), 0) << calls.toStdString();
}

} // namespace
