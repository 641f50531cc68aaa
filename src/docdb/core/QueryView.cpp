#include "QueryView.h"

#include "ListSplice.h"

#include <algorithm>
#include <vector>

namespace docdb::core {

qsizetype QueryView::position(const DocumentSnapshot &document) const
{
    return position(m_matcher.sortKey(document));
}

qsizetype QueryView::position(const QueryMatcher::SortKey &key) const
{
    auto it = std::lower_bound(m_documents.cbegin(), m_documents.cend(), key,
                               [this](const DocumentSnapshot &held, const QueryMatcher::SortKey &wanted) {
                                   return m_matcher.lessThan(m_matcher.sortKey(held), wanted);
                               });
    return it - m_documents.cbegin();
}

void QueryView::place(QList<qsizetype> &left, const std::vector<const DocumentSnapshot *> &coming)
{
    // Each coming document goes after the kept documents before it and the
    // coming ones before it. Keys are unique (the path ends them): the binary
    // search meets a moving document's old place only as its own.
    std::sort(left.begin(), left.end());
    std::vector<QueryMatcher::SortKey> keys;
    keys.reserve(coming.size());
    for (const DocumentSnapshot *document : coming)
        keys.push_back(m_matcher.sortKey(*document));
    const std::vector<quint32> order = queryOrder(keys);
    QList<qsizetype> came;
    came.reserve(qsizetype(order.size()));
    for (quint32 index : order) {
        const qsizetype at = position(keys[index]);
        const qsizetype leftBelow = std::lower_bound(left.cbegin(), left.cend(), at) - left.cbegin();
        came.append(at - leftBelow + came.size());
    }
    // Documents changed in their places (a retitle) are replaced there.
    if (left == came) {
        for (qsizetype rank = 0; rank < came.size(); ++rank)
            m_documents[came.at(rank)] = *coming[order[size_t(rank)]];
        return;
    }
    ListSplice::apply(m_documents, left, came, [&](qsizetype at) -> const DocumentSnapshot & {
        const qsizetype rank = std::lower_bound(came.cbegin(), came.cend(), at) - came.cbegin();
        return *coming[order[size_t(rank)]];
    });
}

std::vector<quint32> QueryView::queryOrder(const std::vector<QueryMatcher::SortKey> &keys) const
{
    // Small entries with the leads beside them: most comparisons end there,
    // without reaching for the keys.
    struct Entry
    {
        QueryMatcher::Lead lead;
        quint32 index;
    };
    // Ids that all begin alike (numbered ones, say) are told apart after
    // that beginning.
    qsizetype shared = 0;
    if (m_matcher.shape().orders.isEmpty()) {
        QStringView first;
        for (const QueryMatcher::SortKey &key : keys) {
            if (key.id.isEmpty())
                continue;
            if (first.isEmpty()) {
                first = key.id;
                shared = first.size();
                continue;
            }
            qsizetype i = 0;
            const qsizetype most = qMin(shared, key.id.size());
            while (i < most && key.id[i] == first[i])
                ++i;
            shared = i;
        }
    }
    std::vector<Entry> entries;
    entries.reserve(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i)
        entries.push_back({QueryMatcher::lead(keys[i], shared), quint32(i)});
    std::sort(entries.begin(), entries.end(), [&](const Entry &a, const Entry &b) {
        if (int c = m_matcher.compareLeads(a.lead, b.lead))
            return c < 0;
        return m_matcher.lessThan(keys[a.index], keys[b.index]);
    });
    std::vector<quint32> order;
    order.reserve(entries.size());
    for (const Entry &entry : entries)
        order.push_back(entry.index);
    return order;
}

void QueryView::sortInQueryOrder(QList<DocumentChange> &changes) const
{
    if (changes.size() < 2)
        return;
    std::vector<QueryMatcher::SortKey> keys;
    keys.reserve(size_t(changes.size()));
    for (const DocumentChange &change : std::as_const(changes))
        keys.push_back(m_matcher.sortKey(change.document));
    QList<DocumentChange> sorted;
    sorted.reserve(changes.size());
    for (quint32 index : queryOrder(keys))
        sorted.append(changes[index]);
    changes = std::move(sorted);
}

QuerySnapshot QueryView::firstView(const std::vector<const DocumentSnapshot *> &documents, bool fromCache)
{
    // Every matching document is added: the changes are the documents
    // themselves in query order, sorted once.
    std::vector<const DocumentSnapshot *> added;
    std::vector<QueryMatcher::SortKey> keys;
    added.reserve(documents.size());
    keys.reserve(documents.size());
    QueryMatcher::SortKey key;
    for (const DocumentSnapshot *document : documents) {
        key.values.clear();
        if (m_matcher.matches(*document, &key)) {
            added.push_back(document);
            keys.push_back(key);
        }
    }
    QuerySnapshot snapshot;
    m_documents.reserve(qsizetype(added.size()));
    snapshot.changes.reserve(qsizetype(added.size()));
    for (quint32 index : queryOrder(keys)) {
        const DocumentSnapshot &document = *added[index];
        m_documents.append(document);
        snapshot.changes.append({DocumentChange::Type::Added, document});
        m_pendingCount += document.hasPendingWrites;
    }
    // The documents by path wait for the next update: the first view does
    // not need them.
    snapshot.documents = m_documents;
    snapshot.hasPendingWrites = m_pendingCount > 0;
    snapshot.fromCache = fromCache;
    m_fromCache = fromCache;
    m_delivered = true;
    return snapshot;
}

std::optional<QuerySnapshot> QueryView::apply(const Changes &changes, bool fromCache)
{
    if (!m_delivered) {
        std::vector<const DocumentSnapshot *> documents;
        documents.reserve(size_t(changes.size()));
        for (auto it = changes.cbegin(); it != changes.cend(); ++it)
            if (it.value())
                documents.push_back(&*it.value());
        return firstView(documents, fromCache);
    }
    if (m_byPath.isEmpty()) {
        m_byPath.reserve(m_documents.size());
        for (const DocumentSnapshot &document : std::as_const(m_documents))
            m_byPath.insert(document.path, document);
    }
    // Nearly every document changed at once (a reset) costs less sorted
    // anew; otherwise the changed ones are taken out and put back in one pass.
    const bool resort = changes.size() > qMax<qsizetype>(32, m_documents.size() / 2);
    const bool pendingBefore = m_pendingCount > 0;
    QList<DocumentChange> removed, changed;
    // The places in m_documents of the documents that move or go, and the
    // documents that come or move.
    QList<qsizetype> left;
    std::vector<const DocumentSnapshot *> coming;
    bool metadataChanged = false;

    for (auto it = changes.cbegin(); it != changes.cend(); ++it) {
        const std::optional<DocumentSnapshot> &now = it.value();
        const bool matches = now && m_matcher.matches(*now);
        auto held = m_byPath.find(it.key());
        if (held == m_byPath.end()) {
            if (!matches)
                continue;
            changed.append({DocumentChange::Type::Added, *now});
            m_pendingCount += now->hasPendingWrites;
            m_byPath.insert(it.key(), *now);
            coming.push_back(&*now);
            continue;
        }
        if (matches && held->data == now->data && held->hasPendingWrites == now->hasPendingWrites) {
            // Nothing a listener sees; keep the newer copy in the same place.
            if (!resort)
                m_documents[position(*held)] = *now;
            *held = *now;
            continue;
        }
        if (!resort)
            left.append(position(*held));
        m_pendingCount -= held->hasPendingWrites;
        if (!matches) {
            removed.append({DocumentChange::Type::Removed, *held});
            m_byPath.erase(held);
            continue;
        }
        if (held->data == now->data)
            metadataChanged = true;
        else
            changed.append({DocumentChange::Type::Modified, *now});
        m_pendingCount += now->hasPendingWrites;
        *held = *now;
        coming.push_back(&*now);
    }

    if (resort) {
        std::vector<const DocumentSnapshot *> held;
        std::vector<QueryMatcher::SortKey> keys;
        held.reserve(size_t(m_byPath.size()));
        keys.reserve(size_t(m_byPath.size()));
        for (const DocumentSnapshot &document : std::as_const(m_byPath)) {
            held.push_back(&document);
            keys.push_back(m_matcher.sortKey(document));
        }
        QList<DocumentSnapshot> sorted;
        sorted.reserve(qsizetype(held.size()));
        for (quint32 index : queryOrder(keys))
            sorted.append(*held[index]);
        m_documents = std::move(sorted);
    } else if (!left.isEmpty() || !coming.empty()) {
        place(left, coming);
    }

    const bool pending = m_pendingCount > 0;
    metadataChanged = metadataChanged || pending != pendingBefore || fromCache != m_fromCache;
    if (m_delivered && removed.isEmpty() && changed.isEmpty() && !metadataChanged)
        return std::nullopt;

    // Removals in the order they had, then the rest in the new order.
    sortInQueryOrder(removed);
    sortInQueryOrder(changed);
    QuerySnapshot snapshot;
    snapshot.documents = m_documents;
    snapshot.changes = std::move(removed);
    snapshot.changes.append(std::move(changed));
    snapshot.hasPendingWrites = pending;
    snapshot.fromCache = fromCache;
    m_fromCache = fromCache;
    m_delivered = true;
    return snapshot;
}

} // namespace docdb::core
