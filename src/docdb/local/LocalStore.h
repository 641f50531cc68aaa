#pragma once

#include "MutationBatch.h"
#include "TargetData.h"

#include "../DocumentSnapshot.h"
#include "../model/QueryShape.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace docdb::remote { struct RemoteEvent; }

namespace docdb::local {

class Persistence;

// What the sync engine keeps on disk for the signed-in member: their pending
// writes, the server's documents and the listened queries. One store per
// project and member, and one open store per file in the process: a second
// client would send the same pending writes again. Closing it (sign-out)
// closes the file.
class LocalStore
{
public:
    // The member's file under folder; nothing when another store of this
    // process has it open, or when not even a new file can be made there
    // (warned once).
    static std::unique_ptr<LocalStore> open(const QString &folder, const QString &projectId, const QString &userId,
                                            qint64 cacheSizeBytes);
    ~LocalStore();

    const QString &userId() const { return m_userId; }
    const QString &path() const;

    // On disk before this returns; a batch id of 0 when the disk refused it.
    MutationBatch addBatch(Timestamp localWriteTime, const QList<model::Mutation> &mutations);
    // Everything not yet acknowledged, in order.
    QList<MutationBatch> pendingBatches();
    // The server took the batch; written holds its documents as they now are
    // (a deleted one with exists false), cached as read at the commit time.
    void acknowledgeBatch(qint64 batchId, const QList<DocumentSnapshot> &written, Timestamp commitTime);
    // The server refused the batch for good.
    void removeBatch(qint64 batchId);

    // The query's target, marked as listened to until unlisten(); a stored
    // one keeps its resume token and read time.
    TargetData listen(const model::QueryShape &shape);
    void unlisten(qint64 targetId);
    // The target's documents at its last consistent view.
    QHash<QString, DocumentSnapshot> targetDocuments(qint64 targetId);
    // How one listened target of an event is kept.
    struct TargetUpdate
    {
        qint64 storeTarget = 0;
        // The store holds the documents the target was sent again as held.
        bool holdsResent = true;
        // The target's list here is what the client held before the event:
        // entered and left are then all that change in it. Otherwise the
        // list is worked out from the event and the list on disk.
        bool listInStep = false;
        QStringList entered;
        QStringList left;
    };
    // The server's view at a consistent point, for the targets named by
    // their watch ids in targets.
    void applyRemoteEvent(const remote::RemoteEvent &event, const QHash<int, TargetUpdate> &targets);
    // What one-shot reads found, each read no earlier than its update time.
    void cacheReads(const QList<DocumentSnapshot> &documents);
    std::optional<DocumentSnapshot> document(const QString &path);
    // The cached existing documents among paths.
    QHash<QString, DocumentSnapshot> documents(const QSet<QString> &paths);
    // The cached existing documents of a collection.
    QList<DocumentSnapshot> collection(const model::ResourcePath &collection);

private:
    LocalStore(std::unique_ptr<Persistence> persistence, QString userId, qint64 cacheSizeBytes);
    void collectGarbage();

    std::unique_ptr<Persistence> m_persistence;
    QString m_userId;
    qint64 m_cacheSizeBytes;
    QHash<qint64, int> m_listens; // listeners per target
};

} // namespace docdb::local
