/*
 * Stores pending write batches in the mutations table and records each batch's distinct document
 * paths in mutation_paths, so the collector keeps those documents. add lets SQLite pick the id,
 * while restore reuses an earlier one. remove drops a batch's rows from both tables. all and
 * readable share read, which either stops at an undecodable batch and marks damage or skips past
 * it. Callers run inside Persistence::run, so a batch row and its path rows commit or roll back
 * together.
 */
#include "MutationQueue.h"

#include "LocalSerializer.h"
#include "SqliteDatabase.h"

#include <QSet>

namespace docdb::local {

MutationBatch MutationQueue::add(Timestamp localWriteTime, const QList<model::Mutation> &mutations)
{
    MutationBatch batch{0, localWriteTime, mutations};
    insert(0, batch);
    // mutation_paths is WITHOUT ROWID, so its inserts leave lastInsertId at the batch's id. On
    // failure the id stays 0.
    if (!m_database->failed())
        batch.batchId = m_database->lastInsertId();
    return batch;
}

void MutationQueue::restore(const MutationBatch &batch)
{
    insert(batch.batchId, batch);
}

void MutationQueue::insert(qint64 batchId, const MutationBatch &batch)
{
    SqliteDatabase &database = *m_database;
    SqliteStatement statement = database.statement(
        "INSERT INTO mutations (batch_id, write_seconds, write_nanos, contents) VALUES (?, ?, ?, ?)");
    // A zero id binds as NULL, so SQLite picks the next one.
    if (batchId > 0)
        statement.bind(1, batchId);
    statement.bind(2, batch.localWriteTime.seconds)
        .bind(3, qint64(batch.localWriteTime.nanos))
        .bind(4, LocalSerializer::encodeMutations(batch.mutations))
        .run();
    const qint64 id = database.lastInsertId();
    // The set drops repeated paths: two mutations of one document give a single row, as the (path,
    // batch_id) key requires.
    QSet<QString> paths;
    for (const model::Mutation &mutation : batch.mutations)
        paths.insert(mutation.path);
    for (const QString &path : std::as_const(paths))
        database.statement("INSERT INTO mutation_paths (path, batch_id) VALUES (?, ?)").bind(1, path).bind(2, id).run();
}

void MutationQueue::remove(qint64 batchId)
{
    SqliteDatabase &database = *m_database;
    database.statement("DELETE FROM mutations WHERE batch_id = ?").bind(1, batchId).run();
    database.statement("DELETE FROM mutation_paths WHERE batch_id = ?").bind(1, batchId).run();
}

QList<MutationBatch> MutationQueue::all()
{
    return read(true);
}

QList<MutationBatch> MutationQueue::readable()
{
    return read(false);
}

QList<MutationBatch> MutationQueue::read(bool stopAtDamage)
{
    SqliteDatabase &database = *m_database;
    SqliteStatement rows = database.statement(
        "SELECT batch_id, write_seconds, write_nanos, contents FROM mutations ORDER BY batch_id");
    QList<MutationBatch> batches;
    while (rows.next()) {
        std::optional<QList<model::Mutation>> mutations = LocalSerializer::decodeMutations(rows.blob(3));
        if (!mutations) {
            // all stops at the first batch that does not decode and keeps the batches before it in
            // order; readable skips it and goes on.
            if (!stopAtDamage)
                continue;
            database.noteDamage(QStringLiteral("a pending write does not decode"));
            break;
        }
        // Nanoseconds are stored as a 64-bit integer and narrowed back to qint32.
        batches.append({rows.int64(0), Timestamp{rows.int64(1), qint32(rows.int64(2))}, std::move(*mutations)});
    }
    return batches;
}

} // namespace docdb::local
