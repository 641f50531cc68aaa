/*
 * Stores one targets row per query and target_documents rows linking targets to document paths.
 * find matches a query by canonical id and encoded query together, and allocate reuses such a row
 * or inserts one. Sequences written come from m_sequence, read at each call, so every write stamps
 * the running transaction's number.
 */
#include "TargetCache.h"

#include "LocalSerializer.h"
#include "SqliteDatabase.h"

namespace docdb::local {

namespace {
TargetData fromRow(const SqliteStatement &row)
{
    // Columns in the order every SELECT here lists them: id, resume token, read seconds, read
    // nanos, sequence.
    return TargetData{row.int64(0), row.blob(1).toStdString(), Timestamp{row.int64(2), qint32(row.int64(3))}, row.int64(4)};
}
}

std::optional<TargetData> TargetCache::find(const model::QueryShape &shape)
{
    // Canonical ids of different queries can meet: the exact shape decides.
    SqliteStatement rows = m_database->statement(
        "SELECT target_id, resume_token, read_seconds, read_nanos, sequence FROM targets"
        " WHERE canonical_id = ? AND query = ?");
    rows.bind(1, shape.canonicalId()).bind(2, LocalSerializer::encodeQuery(shape));
    if (!rows.next())
        return std::nullopt;
    return fromRow(rows);
}

TargetData TargetCache::allocate(const model::QueryShape &shape)
{
    SqliteDatabase &database = *m_database;
    const qint64 sequence = m_sequence;
    // A known query keeps its id, resume token and read time; only its sequence moves to now.
    if (std::optional<TargetData> target = find(shape)) {
        target->sequence = sequence;
        database.statement("UPDATE targets SET sequence = ? WHERE target_id = ?").bind(1, sequence).bind(2, target->targetId).run();
        return *target;
    }
    // A new target starts with an empty resume token and a zero read time.
    database
        .statement("INSERT INTO targets (canonical_id, query, resume_token, read_seconds, read_nanos, sequence)"
                   " VALUES (?, ?, ?, 0, 0, ?)")
        .bind(1, shape.canonicalId())
        .bind(2, LocalSerializer::encodeQuery(shape))
        .bind(3, QByteArray())
        .bind(4, sequence)
        .run();
    TargetData target;
    // 0 when the insert failed, rather than a row id left from an earlier insert.
    target.targetId = database.failed() ? 0 : database.lastInsertId();
    target.sequence = sequence;
    return target;
}

void TargetCache::update(const TargetData &target)
{
    // The stored sequence is the running transaction's, not target.sequence.
    m_database
        ->statement("UPDATE targets SET resume_token = ?, read_seconds = ?, read_nanos = ?, sequence = ? WHERE target_id = ?")
        .bind(1, target.resumeToken)
        .bind(2, target.readTime.seconds)
        .bind(3, qint64(target.readTime.nanos))
        .bind(4, m_sequence)
        .bind(5, target.targetId)
        .run();
}

void TargetCache::remove(qint64 targetId)
{
    // Its documents keep their own place in the least-recently-used order.
    SqliteDatabase &database = *m_database;
    database.statement("DELETE FROM target_documents WHERE target_id = ?").bind(1, targetId).run();
    database.statement("DELETE FROM targets WHERE target_id = ?").bind(1, targetId).run();
}

QList<TargetData> TargetCache::all()
{
    // Oldest sequence first, ties by id, so the least recently used come first.
    SqliteStatement rows = m_database->statement(
        "SELECT target_id, resume_token, read_seconds, read_nanos, sequence FROM targets ORDER BY sequence, target_id");
    QList<TargetData> targets;
    while (rows.next())
        targets.append(fromRow(rows));
    return targets;
}

void TargetCache::addDocuments(qint64 targetId, const QStringList &paths)
{
    SqliteDatabase &database = *m_database;
    // A row that would break a table constraint is skipped, not an error. statement() in the loop
    // returns the same cached handle, reset each time.
    for (const QString &path : paths)
        database.statement("INSERT OR IGNORE INTO target_documents (target_id, path) VALUES (?, ?)")
            .bind(1, targetId)
            .bind(2, path)
            .run();
}

void TargetCache::removeDocuments(qint64 targetId, const QStringList &paths)
{
    SqliteDatabase &database = *m_database;
    const qint64 sequence = m_sequence;
    // Each removed path gets the running sequence, so a document leaving a target counts as used
    // now; remove() leaves document sequences alone.
    for (const QString &path : paths) {
        database.statement("DELETE FROM target_documents WHERE target_id = ? AND path = ?").bind(1, targetId).bind(2, path).run();
        database.statement("UPDATE remote_documents SET sequence = ? WHERE path = ?").bind(1, sequence).bind(2, path).run();
    }
}

QStringList TargetCache::documents(qint64 targetId)
{
    SqliteStatement rows = m_database->statement("SELECT path FROM target_documents WHERE target_id = ?");
    rows.bind(1, targetId);
    QStringList paths;
    while (rows.next())
        paths.append(rows.text(0));
    return paths;
}

} // namespace docdb::local
