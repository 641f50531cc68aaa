#pragma once

#include <QString>

// Where the test peers started by the CTest fixtures listen.
namespace Peers {

// "127.0.0.1:PORT" of a running peer ("firestore", "auth", ...). A peer that is
// not running fails the calling test with a message saying how to start it.
QString address(const QString &name);

// The test peers' npm packages folder (for Node scripts run by tests).
QString peerModules();

} // namespace Peers
