#pragma once

#include <QDBusConnection>
#include <QDeadlineTimer>
#include <QJsonArray>
#include <QProcessEnvironment>
#include <QString>

#include <functional>

// The private desktop of the "desktop" peer (tests/peers/desktop-session.sh):
// its session bus, its X display and its notification server (dunst).
namespace DesktopPeer {

// The peer's bus address; fails the test when the peer is not running.
QString busAddress();
QString display();
// A connection to the peer's bus (empty name fails the test).
QDBusConnection bus();
// The environment for programs run against the peer (dunstctl, xdotool, the app).
QProcessEnvironment environment();
// Runs a program against the peer; its standard output, or a test failure.
QByteArray run(const QString &program, const QStringList &args, int timeoutMs = 20000);
// dunst's history entries (after `dunstctl close-all` moved the shown ones there).
QJsonArray notificationHistory();
// Spins the event loop until the predicate holds or the deadline passes.
bool waitFor(const std::function<bool()> &predicate, int timeoutMs = 10000);

} // namespace DesktopPeer
