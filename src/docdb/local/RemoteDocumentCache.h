#pragma once

#include "../DocumentSnapshot.h"
#include "../model/ResourcePath.h"

#include <QList>
#include <QString>

#include <optional>

namespace docdb::local {

class Persistence;

// The documents as the server last sent them, with the time they were read:
// those of listened queries, of one-shot reads, and documents known to be
// missing. A newer read replaces an older one, never the other way round.
// Used inside Persistence::run().
class RemoteDocumentCache
{
public:
    explicit RemoteDocumentCache(Persistence &persistence) : m_persistence(persistence) {}

    // An existing document, or one known missing (exists false).
    void add(const DocumentSnapshot &document, Timestamp readTime);
    void remove(const QString &path);
    // The document or what is known of its absence; nothing when unknown.
    std::optional<DocumentSnapshot> get(const QString &path);
    // The existing documents of one collection, in no particular order.
    QList<DocumentSnapshot> collection(const model::ResourcePath &collection);

    // What the cached documents take, as the size cap counts it.
    qint64 byteSize() const { return m_bytes; }
    // Counts again from the file (after a rolled-back transaction).
    void recount();

private:
    friend class LruGarbageCollector;
    void forget(const QString &path, qint64 size);

    Persistence &m_persistence;
    qint64 m_bytes = 0;
};

} // namespace docdb::local
