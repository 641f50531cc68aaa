#pragma once

#include "../QuerySnapshot.h"
#include "../model/Mutation.h"
#include "QueryMatcher.h"

#include <QMap>

#include <optional>

namespace docdb::core {

// One listener's view of its query: the server's documents with the pending
// local writes laid over them, filtered and sorted here, and diffed against
// the snapshot this same view delivered last.
class QueryView
{
public:
    explicit QueryView(model::QueryShape shape) : m_matcher(std::move(shape)) {}

    // The next snapshot, or nothing when neither a document nor the
    // pending-writes state changed since the last one.
    std::optional<QuerySnapshot> update(const QMap<QString, DocumentSnapshot> &server,
                                        const QList<model::Mutation> &pending);

    bool hasDelivered() const { return m_delivered; }
    const QueryMatcher &matcher() const { return m_matcher; }

private:
    QueryMatcher m_matcher;
    QList<DocumentSnapshot> m_previous;
    bool m_previousPending = false;
    bool m_delivered = false;
};

// A document with one local write applied; a pending server timestamp reads
// as null until the server fills it.
void applyMutation(const model::Mutation &mutation, std::optional<DocumentSnapshot> &document);

} // namespace docdb::core
