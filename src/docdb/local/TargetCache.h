#pragma once

#include "../model/QueryShape.h"
#include "TargetData.h"

#include <QList>
#include <QStringList>

#include <memory>
#include <optional>

namespace docdb::local {

class SqliteDatabase;

// The listened queries, found by their shape, and which cached documents each
// held at its last consistent view. Used inside Persistence::run().
class TargetCache
{
public:
    // On the file database holds, which a rebuild may replace; sequence is
    // the least-recently-used number of the running transaction.
    TargetCache(const std::unique_ptr<SqliteDatabase> &database, const qint64 &sequence)
        : m_database(database), m_sequence(sequence)
    {
    }

    std::optional<TargetData> find(const model::QueryShape &shape);
    // The query's target, made when new, marked as used now.
    TargetData allocate(const model::QueryShape &shape);
    // Keeps the resume token and read time.
    void update(const TargetData &target);
    void remove(qint64 targetId);
    // Every target, least recently used first.
    QList<TargetData> all();

    void addDocuments(qint64 targetId, const QStringList &paths);
    // The documents that leave become collectable from now on.
    void removeDocuments(qint64 targetId, const QStringList &paths);
    QStringList documents(qint64 targetId);

private:
    const std::unique_ptr<SqliteDatabase> &m_database;
    const qint64 &m_sequence;
};

} // namespace docdb::local
