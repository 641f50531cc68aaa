#pragma once

#include "../DocumentSnapshot.h"
#include "../model/ResourcePath.h"

#include <QHash>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace docdb::local {

class SqliteDatabase;

// The documents as the server last sent them, with the time they were read:
// those of listened queries, of one-shot reads, and documents known to be
// missing. A newer read replaces an older one, never the other way round.
// Used inside Persistence::run().
class RemoteDocumentCache
{
public:
    // On the file database holds, which a rebuild may replace; sequence is
    // the least-recently-used number of the running transaction.
    RemoteDocumentCache(const std::unique_ptr<SqliteDatabase> &database, const qint64 &sequence)
        : m_database(database), m_sequence(sequence)
    {
    }

    // An existing document, or one known missing (exists false).
    void add(const DocumentSnapshot &document, Timestamp readTime);
    void remove(const QString &path);
    // The document or what is known of its absence; nothing when unknown.
    std::optional<DocumentSnapshot> get(const QString &path);
    // The existing documents of one collection, in no particular order.
    QList<DocumentSnapshot> collection(const model::ResourcePath &collection);
    // The existing documents a stored target holds, by path, in one query.
    QHash<QString, DocumentSnapshot> targetDocuments(qint64 targetId);

    // What the cached documents take, as the size cap counts it: counted
    // from the file when first asked, then kept up to date.
    qint64 byteSize();
    // Whether they may take more than capBytes. A file no larger than that
    // answers without counting: the documents are stored in it.
    bool mayExceed(qint64 capBytes);
    // Counts again from the file when next asked (after a rolled-back
    // transaction, on a new file).
    void recount() { m_bytes.reset(); }

private:
    friend class LruGarbageCollector;
    void forget(const QString &path, qint64 size);

    const std::unique_ptr<SqliteDatabase> &m_database;
    const qint64 &m_sequence;
    std::optional<qint64> m_bytes;
};

} // namespace docdb::local
