#pragma once

#include "../DocumentSnapshot.h"

#include <QHash>
#include <QList>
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
    // updatedDocuments and resentDocuments, and what it held before and was
    // not sent again left it.
    bool reset = false;
    QSet<QString> updatedDocuments; // in the target now, with new contents
    // In the target now, sent again byte for byte as before: the documents
    // those bytes gave then (mostly the client's own copies, but a target
    // may not hold one yet, or hold another version), each path once and in
    // no other set here. A reset of an unchanged result is mostly these, and
    // costs no more than a list.
    QList<DocumentSnapshot> resentDocuments;
    QSet<QString> removedDocuments; // left the target

    // Every path the change names as in the target now.
    QSet<QString> sentPaths() const
    {
        QSet<QString> paths = updatedDocuments;
        for (const DocumentSnapshot &document : resentDocuments)
            paths.insert(document.path);
        return paths;
    }
};

// The server's view at one consistent point of the listen stream: every
// target that is current and changed, with the documents they changed.
struct RemoteEvent
{
    Timestamp readTime;
    QMap<int, TargetChange> targetChanges;
    QHash<QString, DocumentSnapshot> documentUpdates; // by path, for updatedDocuments
    QSet<QString> deletedDocuments;                   // gone from the database
};

} // namespace docdb::remote
