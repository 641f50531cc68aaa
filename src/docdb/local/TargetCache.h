#pragma once

#include "../model/QueryShape.h"
#include "TargetData.h"

#include <QList>
#include <QStringList>

#include <optional>

namespace docdb::local {

class Persistence;

// The listened queries, found by their shape, and which cached documents each
// held at its last consistent view. Used inside Persistence::run().
class TargetCache
{
public:
    explicit TargetCache(Persistence &persistence) : m_persistence(persistence) {}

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
    Persistence &m_persistence;
};

} // namespace docdb::local
