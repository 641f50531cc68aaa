#pragma once

#include "../DocumentSnapshot.h"

#include <QHash>
#include <QMap>
#include <QSet>

#include <string>

namespace docdb::remote {

// What one target gained and lost since the event before.
struct TargetChange
{
    std::string resumeToken;
    // It turned CURRENT since the event before (its first view, or again after
    // a reconnect).
    bool current = false;
    // The server started the target over: its documents are exactly
    // updatedDocuments, and what it held before and was not sent again left it.
    bool reset = false;
    QSet<QString> updatedDocuments; // in the target now, with new contents
    QSet<QString> removedDocuments; // left the target
};

// The server's view at one consistent point of the listen stream: every
// target that is current and changed, with the documents they changed.
struct RemoteEvent
{
    Timestamp readTime;
    QMap<int, TargetChange> targetChanges;
    QHash<QString, DocumentSnapshot> documentUpdates; // by path, for updatedDocuments
    // Of documentUpdates, those sent as the client already held them.
    QSet<QString> unchangedDocuments;
    QSet<QString> deletedDocuments;                   // gone from the database
};

} // namespace docdb::remote
