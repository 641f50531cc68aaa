// The program's start on the private desktop when the single-instance bus
// name cannot be had: it says why on stderr, once, and runs where it can.
#include "DesktopPeer.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

namespace {

struct Start
{
    int exitCode = -1;
    bool ran = false; // its tray icon came up
    QString errors;
};

// Runs the program in mock mode with `bundleId` as its app id, with or
// without the session bus; stops it once its tray icon shows.
Start startProgram(const QString &bundleId, bool withBus)
{
    QTemporaryDir home;
    QDir(home.path()).mkpath(QStringLiteral("config/mirvon"));
    QFile config(home.filePath(QStringLiteral("config/mirvon/mirvon-config.json")));
    config.open(QIODevice::WriteOnly);
    config.write(QStringLiteral("{\"bundleId\": \"%1\"}").arg(bundleId).toUtf8());
    config.close();

    QProcessEnvironment env = DesktopPeer::environment();
    if (!withBus)
        env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("MIRVON_MOCK"), QStringLiteral("1"));
    env.insert(QStringLiteral("MIRVON_REPORT_READY"), QStringLiteral("1"));
    env.insert(QStringLiteral("HOME"), home.path());
    // No bus found in the runtime folder either.
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));

    QProcess app;
    app.setProcessEnvironment(env);
    app.start(QStringLiteral(MIRVON_BINARY), {});
    Start start;
    if (!app.waitForStarted(10000))
        return start;
    QByteArray out;
    DesktopPeer::waitFor(
        [&] {
            out += app.readAllStandardOutput();
            return out.contains("tray-ready") || app.state() == QProcess::NotRunning;
        },
        20000);
    start.ran = out.contains("tray-ready");
    if (app.state() != QProcess::NotRunning) {
        app.terminate();
        if (!app.waitForFinished(5000)) {
            app.kill();
            app.waitForFinished();
        }
    } else {
        start.exitCode = app.exitCode();
    }
    start.errors = QString::fromUtf8(app.readAllStandardError());
    return start;
}

TEST(Startup, WithoutTheBusNameItSaysWhyOnceAndRunsWhereItCan)
{
    // Owned on the bus by this test without the object a running copy
    // exports: the later start finds a copy that does not answer.
    const QString taken = QStringLiteral("app.mirvon.tests.i%1").arg(QUuid::createUuid().toString(QUuid::Id128));
    QDBusConnection bus = DesktopPeer::bus();
    ASSERT_TRUE(bus.registerService(taken));

    const struct
    {
        const char *name;
        QString bundleId;
        bool withBus;
        const char *says;
        bool runs;
    } cases[] = {
        {"no session bus", QStringLiteral("app.mirvon.tests.nobus"), false, "no session bus", true},
        {"an app id that is no bus name", QStringLiteral("not a bus name"), true, "is not a valid D-Bus name", true},
        {"a copy that does not answer", taken, true, "already running but did not answer", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Start start = startProgram(c.bundleId, c.withBus);
        EXPECT_EQ(start.errors.count(QLatin1String(c.says)), 1) << start.errors.toStdString();
        EXPECT_EQ(start.errors.count(QLatin1String("Mirvon")), 1) << "one warning: " << start.errors.toStdString();
        EXPECT_EQ(start.ran, c.runs);
        if (!c.runs) {
            EXPECT_EQ(start.exitCode, 1) << "a start that does nothing must not report success";
        }
    }
    bus.unregisterService(taken);
}

} // namespace
