#pragma once

#include <QProcess>
#include <QString>

// A session bus of the test's own: dbus-daemon on a socket in /tmp, stopped
// when the bus goes. It activates only the tests' own services
// (tests/support/test-session-bus.conf).
class PrivateBus
{
public:
    PrivateBus() = default;
    ~PrivateBus();
    PrivateBus(const PrivateBus &) = delete;
    PrivateBus &operator=(const PrivateBus &) = delete;

    // Empty on success, else why there is no bus.
    QString start();
    QString address() const { return m_address; }

private:
    QProcess m_daemon;
    QString m_address;
};
