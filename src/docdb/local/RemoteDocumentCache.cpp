/*
 * Keeps the server's documents in remote_documents, one row per path with its parent collection, a
 * present flag, update and read times, the encoded fields, a size and the sequence of the writing
 * transaction. m_database and m_sequence are references read at each call, so each method works on
 * the file and number held at that moment. add and remove move m_bytes, the sum of the size
 * column, once byteSize() has counted it. Every read decodes through readDocuments.
 */
#include "RemoteDocumentCache.h"

#include "DocumentRows.h"
#include "LocalSerializer.h"
#include "SqliteDatabase.h"

namespace docdb::local {

namespace {
// Hands each the documents of rows of (present, update_seconds,
// update_nanos, contents, path), in their order.
void readDocuments(SqliteDatabase &database, SqliteStatement &rows, const std::function<void(DocumentSnapshot &)> &each)
{
    // All rows are gathered before any is handed on. A true from take() is noted as damage, after
    // which steps on this database answer no rows until the error is cleared.
    DocumentRows found;
    while (rows.next())
        found.add(rows.textView(4), rows.int64(0) != 0, Timestamp{rows.int64(1), qint32(rows.int64(2))}, rows.blobView(3));
    if (found.take(each))
        database.noteDamage(QStringLiteral("a cached document does not decode"));
}
}

void RemoteDocumentCache::add(const DocumentSnapshot &document, Timestamp readTime)
{
    SqliteDatabase &database = *m_database;
    const QByteArray contents = document.exists ? LocalSerializer::encodeFields(document.data) : QByteArray();
    // Encoded bytes plus the path's length in QChars: a document at rooms/a with 20 encoded bytes
    // counts 27, and a missing one counts just 7.
    const qint64 size = contents.size() + document.path.size();

    qint64 oldSize = 0;
    {
        SqliteStatement old = database.statement("SELECT size, read_seconds, read_nanos FROM remote_documents WHERE path = ?");
        old.bind(1, document.path);
        if (old.next()) {
            // An equal read time still replaces the row; only a strictly later held read keeps it.
            if (Timestamp{old.int64(1), qint32(old.int64(2))} > readTime)
                return; // what is held was read later
            // Kept so the running total moves by the difference, not by the whole size.
            oldSize = old.int64(0);
        }
    }
    // The collection column holds the path without its last segment: rooms/a/msgs/b goes under
    // rooms/a/msgs, which collection() matches.
    database
        .statement("INSERT OR REPLACE INTO remote_documents"
                   " (path, collection, present, update_seconds, update_nanos, read_seconds, read_nanos, size, sequence, contents)"
                   " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
        .bind(1, document.path)
        .bind(2, document.path.section(QLatin1Char('/'), 0, -2))
        .bind(3, qint64(document.exists))
        .bind(4, document.updateTime.seconds)
        .bind(5, qint64(document.updateTime.nanos))
        .bind(6, readTime.seconds)
        .bind(7, qint64(readTime.nanos))
        .bind(8, size)
        .bind(9, m_sequence)
        .bind(10, contents)
        .run();
    if (m_bytes)
        *m_bytes += size - oldSize;
}

void RemoteDocumentCache::remove(const QString &path)
{
    // Read first so the total can drop by it; an unknown path changes nothing.
    std::optional<qint64> size;
    {
        SqliteStatement old = m_database->statement("SELECT size FROM remote_documents WHERE path = ?");
        old.bind(1, path);
        if (old.next())
            size = old.int64(0);
    }
    if (size)
        forget(path, *size);
}

void RemoteDocumentCache::forget(const QString &path, qint64 size)
{
    m_database->statement("DELETE FROM remote_documents WHERE path = ?").bind(1, path).run();
    if (m_bytes)
        *m_bytes -= size;
}

// Unlike collection(), this also answers a row with present 0, a document known missing.
std::optional<DocumentSnapshot> RemoteDocumentCache::get(const QString &path)
{
    SqliteDatabase &database = *m_database;
    SqliteStatement row = database.statement(
        "SELECT present, update_seconds, update_nanos, contents, path FROM remote_documents WHERE path = ?");
    row.bind(1, path);
    std::optional<DocumentSnapshot> found;
    readDocuments(database, row, [&](DocumentSnapshot &document) { found = std::move(document); });
    return found;
}

QList<DocumentSnapshot> RemoteDocumentCache::collection(const model::ResourcePath &collection)
{
    SqliteDatabase &database = *m_database;
    SqliteStatement rows = database.statement(
        "SELECT present, update_seconds, update_nanos, contents, path FROM remote_documents"
        " WHERE collection = ? AND present = 1");
    rows.bind(1, collection.toString());
    QList<DocumentSnapshot> documents;
    readDocuments(database, rows, [&](DocumentSnapshot &document) { documents.append(std::move(document)); });
    return documents;
}

QHash<QString, DocumentSnapshot> RemoteDocumentCache::targetDocuments(qint64 targetId)
{
    SqliteDatabase &database = *m_database;
    // Both stay 0 if the count fails, which takes the first form below (0 >= 0). For 600 target
    // rows of 1000 cached, 1200 >= 1000 also takes it, and its CROSS JOIN keeps remote_documents
    // as SQLite's outer loop. For 100 of 1000, the target's own list leads.
    qint64 held = 0, cached = 0;
    {
        SqliteStatement count = database.statement(
            "SELECT (SELECT COUNT(*) FROM target_documents WHERE target_id = ?), (SELECT COUNT(*) FROM remote_documents)");
        count.bind(1, targetId);
        if (count.next()) {
            held = count.int64(0);
            cached = count.int64(1);
        }
    }
    // A target that holds most of the cache is read by going through the
    // cache in its order, one lookup in the target each; a smaller one by
    // its own list, two lookups (path, then row) each.
    SqliteStatement rows = database.statement(
        2 * held >= cached ? "SELECT d.present, d.update_seconds, d.update_nanos, d.contents, d.path"
                             " FROM remote_documents d CROSS JOIN target_documents t ON t.target_id = ? AND t.path = d.path"
                             " WHERE d.present = 1"
                           : "SELECT d.present, d.update_seconds, d.update_nanos, d.contents, d.path"
                             " FROM target_documents t JOIN remote_documents d ON d.path = t.path"
                             " WHERE t.target_id = ? AND d.present = 1");
    rows.bind(1, targetId);
    QHash<QString, DocumentSnapshot> documents;
    documents.reserve(held);
    readDocuments(database, rows, [&](DocumentSnapshot &document) {
        // Copied first so the key is never read from the moved-from document.
        const QString path = document.path;
        documents.emplace(path, std::move(document));
    });
    return documents;
}

qint64 RemoteDocumentCache::byteSize()
{
    if (!m_bytes) {
        SqliteStatement sum = m_database->statement("SELECT COALESCE(SUM(size), 0) FROM remote_documents");
        // Also 0 when an earlier error stops the step.
        if (!sum.next())
            return 0; // failed: counted again next time
        m_bytes = sum.int64(0);
    }
    return *m_bytes;
}

bool RemoteDocumentCache::mayExceed(qint64 capBytes)
{
    if (!m_bytes) {
        // For example, a 40 MB file under a 100 MB cap returns false with no sum. A larger file,
        // or a failed query, falls through to byteSize(), which then keeps its count.
        SqliteStatement file = m_database->statement("SELECT page_count * page_size FROM pragma_page_count(), pragma_page_size()");
        if (file.next() && file.int64(0) <= capBytes)
            return false;
    }
    return byteSize() > capBytes;
}

} // namespace docdb::local
