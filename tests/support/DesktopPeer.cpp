#include "DesktopPeer.h"

#include "Peers.h"

#include <QCoreApplication>
#include <QDBusError>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

namespace DesktopPeer {

QString busAddress()
{
    return Peers::address(QStringLiteral("desktop"));
}

QString display()
{
    const QString folder = qEnvironmentVariable("MIRVON_PEERS_DIR", QStringLiteral(MIRVON_PEERS_DIR));
    QFile file(folder + QStringLiteral("/desktop/display"));
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "The desktop peer has no display file; run through ctest.";
        return {};
    }
    return QString::fromUtf8(file.readAll()).trimmed();
}

QDBusConnection bus()
{
    const QString address = busAddress();
    QDBusConnection connection = QDBusConnection::connectToBus(address, QStringLiteral("mirvon-desktop-peer"));
    if (!connection.isConnected())
        ADD_FAILURE() << "Cannot connect to the desktop peer's bus: "
                      << connection.lastError().message().toStdString();
    return connection;
}

QProcessEnvironment environment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress());
    env.insert(QStringLiteral("DISPLAY"), display());
    return env;
}

QByteArray run(const QString &program, const QStringList &args, int timeoutMs)
{
    QProcess process;
    process.setProcessEnvironment(environment());
    process.start(program, args);
    if (!process.waitForFinished(timeoutMs) || process.exitStatus() != QProcess::NormalExit) {
        ADD_FAILURE() << program.toStdString() << " did not finish: " << process.errorString().toStdString();
        process.kill();
        process.waitForFinished();
        return {};
    }
    if (process.exitCode() != 0)
        ADD_FAILURE() << program.toStdString() << " " << args.join(u' ').toStdString() << " failed: "
                      << process.readAllStandardError().toStdString();
    return process.readAllStandardOutput();
}

QJsonArray notificationHistory()
{
    const QJsonObject doc = QJsonDocument::fromJson(run(QStringLiteral("dunstctl"), {QStringLiteral("history")})).object();
    return doc.value(QStringLiteral("data")).toArray().at(0).toArray();
}

bool waitFor(const std::function<bool()> &predicate, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!predicate()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

} // namespace DesktopPeer
