#pragma once

#include "MutationBatch.h"

#include <QList>

#include <memory>

namespace docdb::local {

class SqliteDatabase;

// The member's writes not yet acknowledged, in the order they were made.
// A batch leaves only when the server took it or refused it for good.
// Used inside Persistence::run().
class MutationQueue
{
public:
    // On the file database holds, which a rebuild may replace.
    explicit MutationQueue(const std::unique_ptr<SqliteDatabase> &database) : m_database(database) {}

    // Stores the writes under the next batch id (0 when it failed).
    MutationBatch add(Timestamp localWriteTime, const QList<model::Mutation> &mutations);
    // Puts back a batch kept from an earlier file, under its own id.
    void restore(const MutationBatch &batch);
    void remove(qint64 batchId);
    // Every batch, oldest first. A batch that does not decode marks the
    // file as damaged.
    QList<MutationBatch> all();
    // Every batch that still reads, past damaged ones: what is kept of a
    // file being given up.
    QList<MutationBatch> readable();

private:
    void insert(qint64 batchId, const MutationBatch &batch);
    QList<MutationBatch> read(bool stopAtDamage);
    const std::unique_ptr<SqliteDatabase> &m_database;
};

} // namespace docdb::local
