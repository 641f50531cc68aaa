#pragma once

#include "../DocumentSnapshot.h"
#include "../remote/RemoteEvent.h"

#include <QHash>
#include <QSet>

namespace docdb::core {

// The server's documents of each listened target, as of the last remote
// event that named it. The sync engine reads the server's side only here.
class RemoteDocuments
{
public:
    // Takes in one target's change; gives the paths whose document changed.
    QSet<QString> apply(int targetId, const remote::TargetChange &change,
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
    QHash<int, QHash<QString, DocumentSnapshot>> m_targets;
};

} // namespace docdb::core
