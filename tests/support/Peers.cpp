/*
 * Finds each test peer from a folder named by MIRVON_PEERS_DIR, or by the build's value when that
 * variable is unset. A peer's folder holds a file named address with its host and port.
 */
#include "Peers.h"

#include <QFile>

#include <gtest/gtest.h>

namespace Peers {

QString address(const QString &name)
{
    const QString folder = qEnvironmentVariable("MIRVON_PEERS_DIR", QStringLiteral(MIRVON_PEERS_DIR));
    QFile file(folder + QLatin1Char('/') + name + QStringLiteral("/address"));
    // The empty-folder check comes first, so no file is opened at a relative path.
    if (folder.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        // ADD_FAILURE does not stop the test, so the caller goes on with the empty string returned
        // below.
        ADD_FAILURE() << "The test peer '" << name.toStdString()
                      << "' is not running. Run the tests through ctest, which starts it "
                         "(tests/peers/), or start it by hand and set MIRVON_PEERS_DIR.";
        return {};
    }
    // Trimming drops the newline a peer writes after its address.
    return QString::fromUtf8(file.readAll()).trimmed();
}

QString peerModules()
{
    return qEnvironmentVariable("MIRVON_PEER_MODULES", QStringLiteral(MIRVON_PEER_MODULES));
}

} // namespace Peers
