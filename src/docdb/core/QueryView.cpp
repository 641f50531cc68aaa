#include "QueryView.h"

#include <algorithm>
#include <numeric>
#include <vector>

namespace docdb::core {

qsizetype QueryView::position(const DocumentSnapshot &document) const
{
    const QueryMatcher::SortKey key = m_matcher.sortKey(document);
    auto it = std::lower_bound(m_documents.cbegin(), m_documents.cend(), key,
                               [this](const DocumentSnapshot &held, const QueryMatcher::SortKey &wanted) {
                                   return m_matcher.lessThan(m_matcher.sortKey(held), wanted);
                               });
    return it - m_documents.cbegin();
}

void QueryView::sortInQueryOrder(QList<DocumentChange> &changes) const
{
    if (changes.size() < 2)
        return;
    std::vector<QueryMatcher::SortKey> keys;
    keys.reserve(size_t(changes.size()));
    for (const DocumentChange &change : std::as_const(changes))
        keys.push_back(m_matcher.sortKey(change.document));
    std::vector<qsizetype> order(size_t(changes.size()));
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) { return m_matcher.lessThan(keys[a], keys[b]); });
    QList<DocumentChange> sorted;
    sorted.reserve(changes.size());
    for (qsizetype index : order)
        sorted.append(changes[index]);
    changes = std::move(sorted);
}

QuerySnapshot QueryView::firstView(const std::vector<const DocumentSnapshot *> &documents, bool fromCache)
{
    // Every matching document is added: the changes are the documents
    // themselves in query order, sorted once.
    struct Added
    {
        QueryMatcher::SortKey key;
        const DocumentSnapshot *document;
    };
    std::vector<Added> added;
    added.reserve(documents.size());
    for (const DocumentSnapshot *document : documents)
        if (m_matcher.matches(*document))
            added.push_back({m_matcher.sortKey(*document), document});
    // Sorted by pointer: moving the keys themselves costs more than comparing them.
    std::vector<const Added *> order(added.size());
    std::transform(added.cbegin(), added.cend(), order.begin(), [](const Added &a) { return &a; });
    std::sort(order.begin(), order.end(), [this](const Added *a, const Added *b) { return m_matcher.lessThan(a->key, b->key); });
    QuerySnapshot snapshot;
    m_documents.reserve(qsizetype(order.size()));
    snapshot.changes.reserve(qsizetype(order.size()));
    for (const Added *each : order) {
        const DocumentSnapshot &document = *each->document;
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
    // Many changes at once (the first view, a reset) are cheaper sorted anew
    // than placed one by one.
    const bool resort = !m_delivered || changes.size() > qMax<qsizetype>(32, m_documents.size() / 32);
    const bool pendingBefore = m_pendingCount > 0;
    QList<DocumentChange> removed, changed;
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
            if (!resort)
                m_documents.insert(position(*now), *now);
            m_byPath.insert(it.key(), *now);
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
            m_documents.removeAt(position(*held));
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
        if (!resort)
            m_documents.insert(position(*now), *now);
        *held = *now;
    }

    if (resort) {
        std::vector<std::pair<QueryMatcher::SortKey, const DocumentSnapshot *>> keyed;
        keyed.reserve(size_t(m_byPath.size()));
        for (const DocumentSnapshot &document : std::as_const(m_byPath))
            keyed.emplace_back(m_matcher.sortKey(document), &document);
        std::sort(keyed.begin(), keyed.end(), [this](const auto &a, const auto &b) { return m_matcher.lessThan(a.first, b.first); });
        QList<DocumentSnapshot> sorted;
        sorted.reserve(qsizetype(keyed.size()));
        for (const auto &[key, document] : keyed)
            sorted.append(*document);
        m_documents = std::move(sorted);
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
