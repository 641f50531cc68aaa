#pragma once

#include "../DocumentSnapshot.h"
#include "../model/Mutation.h"

#include <QHash>
#include <QList>

#include <optional>

namespace docdb::core {

class QueryMatcher;

// The local writes not yet confirmed, in the order they were made, as every
// view lays them over the server's documents.
class Overlay
{
public:
    Overlay() = default;
    explicit Overlay(QList<model::Mutation> mutations);

    // The document at path as this client sees it: the server's (or none)
    // with each pending write to it applied in order; none when it is gone.
    std::optional<DocumentSnapshot> apply(const QString &path, const DocumentSnapshot *server) const;
    // The documents the writes touch.
    QList<QString> paths() const { return m_byPath.keys(); }
    bool touches(const QString &path) const { return m_byPath.contains(path); }
    const QList<model::Mutation> &mutations() const { return m_mutations; }

private:
    QList<model::Mutation> m_mutations;
    QHash<QString, QList<qsizetype>> m_byPath; // indexes into m_mutations
};

// A document with one local write applied; a pending server timestamp reads
// as null until the server fills it. With committedAt, the write as the
// server took it then: its timestamps filled with that moment, not pending.
void applyMutation(const model::Mutation &mutation, std::optional<DocumentSnapshot> &document,
                   std::optional<Timestamp> committedAt = std::nullopt);

// Whether a server view holding server at path (none when it lacks the
// document) shows the writes to path of a batch committed at commitTime:
// it holds that version or a later one, or the version the writes made
// when they changed nothing, or it lacks a document the writes keep out of
// the query.
bool showsCommitted(const DocumentSnapshot *server, const QString &path, const QList<model::Mutation> &batch,
                    Timestamp commitTime, const QueryMatcher &query);

} // namespace docdb::core
