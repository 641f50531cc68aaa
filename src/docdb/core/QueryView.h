#pragma once

#include "../QuerySnapshot.h"
#include "QueryMatcher.h"

#include <QHash>

#include <optional>
#include <vector>

namespace docdb::core {

// One listener's view of its query: the documents that match, in the query's
// order, kept from one snapshot to the next. Each update names only the
// documents that may have changed; the view places them and gives the
// changes against the snapshot it delivered last.
class QueryView
{
public:
    // By path: the document as this client now sees it (pending writes laid
    // over the server's), or nothing when it is gone.
    using Changes = QHash<QString, std::optional<DocumentSnapshot>>;

    explicit QueryView(model::QueryShape shape) : m_matcher(std::move(shape)) {}

    // The next snapshot, or nothing when neither a document nor the
    // pending-writes or from-cache state changed since the last one. The
    // first update always gives one.
    std::optional<QuerySnapshot> apply(const Changes &changes, bool fromCache);
    // The first snapshot, from every document the query may hold as this
    // client sees them, in any order; they have to stay valid meanwhile.
    QuerySnapshot firstView(const std::vector<const DocumentSnapshot *> &documents, bool fromCache);

    bool hasDelivered() const { return m_delivered; }
    bool isFromCache() const { return m_fromCache; }
    const QueryMatcher &matcher() const { return m_matcher; }

private:
    // Where a document with the key stands, or would, in m_documents.
    qsizetype position(const DocumentSnapshot &document) const;
    qsizetype position(const QueryMatcher::SortKey &key) const;
    // Takes the documents at `left` out of m_documents and puts `coming` in
    // at their places in query order.
    void place(QList<qsizetype> &left, const std::vector<const DocumentSnapshot *> &coming);
    // The indexes of keys in query order.
    std::vector<quint32> queryOrder(const std::vector<QueryMatcher::SortKey> &keys) const;
    void sortInQueryOrder(QList<DocumentChange> &changes) const;

    QueryMatcher m_matcher;
    QList<DocumentSnapshot> m_documents; // in query order
    QHash<QString, DocumentSnapshot> m_byPath;
    qsizetype m_pendingCount = 0; // documents with pending writes
    bool m_fromCache = false;
    bool m_delivered = false;
};

} // namespace docdb::core
