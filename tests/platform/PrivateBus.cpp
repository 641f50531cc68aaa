#include "PrivateBus.h"

#include <QDeadlineTimer>

PrivateBus::~PrivateBus()
{
    if (m_daemon.state() != QProcess::NotRunning) {
        m_daemon.kill();
        m_daemon.waitForFinished(5000);
    }
}

QString PrivateBus::start()
{
    m_daemon.setProgram(QStringLiteral("dbus-daemon"));
    // Not the machine's session configuration: that one starts every service
    // installed here (a real desktop portal among them) on the first call.
    m_daemon.setArguments({QStringLiteral("--config-file=" MIRVON_TEST_BUS_CONFIG), QStringLiteral("--nofork"),
                           QStringLiteral("--print-address=1"),
                           QStringLiteral("--address=unix:tmpdir=/tmp")});
    m_daemon.start();
    if (!m_daemon.waitForStarted(10000))
        return QStringLiteral("dbus-daemon (Debian package dbus) could not be started: ") + m_daemon.errorString();
    const QDeadlineTimer deadline(10000);
    while (!m_daemon.canReadLine() && !deadline.hasExpired() && m_daemon.state() == QProcess::Running)
        m_daemon.waitForReadyRead(200);
    if (!m_daemon.canReadLine())
        return QStringLiteral("dbus-daemon printed no address");
    m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    return {};
}
