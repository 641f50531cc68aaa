#pragma once

#include "../DocumentSnapshot.h"
#include "../remote/RemoteEvent.h"

#include <QHash>
#include <QSet>
#include <QStringList>

#include <map>

namespace docdb::core {

// The server's documents of each listened target, as of the last remote
// event that named it. The sync engine reads the server's side only here.
class RemoteDocuments
{
public:
    // What one target's change did to what it holds.
    struct Applied
    {
        QSet<QString> changed;  // paths whose document came, changed or went
        QStringList entered;    // paths the target did not hold before
        QStringList left;       // paths it no longer holds
        // Every document sent again as before was held here just so: none
        // is new to the target or another version of what it held.
        bool heldResent = true;
    };
    Applied apply(int targetId, const remote::TargetChange &change,
                  const QHash<QString, DocumentSnapshot> &documentUpdates);
    // Starts a target from what is known of it (the cache), before the
    // server's first event.
    void seed(int targetId, QHash<QString, DocumentSnapshot> documents);
    const DocumentSnapshot *find(int targetId, const QString &path) const;
    // The document at path in any target.
    const DocumentSnapshot *find(const QString &path) const;
    QSet<QString> keys(int targetId) const;
    // One target's documents by path (none for a target not held).
    const QHash<QString, DocumentSnapshot> &documents(int targetId) const;
    void removeTarget(int targetId);

private:
    // A few targets, walked for every document sent again as held: a map
    // walks its entries alone, where a hash walks all its buckets.
    std::map<int, QHash<QString, DocumentSnapshot>> m_targets;
};

} // namespace docdb::core
