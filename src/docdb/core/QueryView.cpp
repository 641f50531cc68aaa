#include "QueryView.h"

#include <algorithm>

namespace docdb::core {

namespace {
Value localValue(const Value &value)
{
    if (value.isServerTimestamp())
        return Value();
    if (const Map *map = value.mapIf()) {
        Map local;
        for (auto it = map->begin(); it != map->end(); ++it)
            local.insert(it.key(), localValue(it.value()));
        return Value(std::move(local));
    }
    return value;
}
}

void applyMutation(const model::Mutation &mutation, std::optional<DocumentSnapshot> &document)
{
    using Kind = model::Mutation::Kind;
    if (mutation.kind == Kind::Delete) {
        document.reset();
        return;
    }
    // An update of a document this view does not hold waits for the server.
    if (mutation.kind == Kind::Update && !document)
        return;
    if (!document || mutation.kind == Kind::Set) {
        DocumentSnapshot fresh;
        fresh.path = mutation.path;
        fresh.id = mutation.path.section(QLatin1Char('/'), -1);
        fresh.exists = true;
        if (document)
            fresh.updateTime = document->updateTime;
        document = fresh;
    }
    for (auto it = mutation.data.begin(); it != mutation.data.end(); ++it)
        document->data.insert(it.key(), localValue(it.value()));
    document->hasPendingWrites = true;
}

std::optional<QuerySnapshot> QueryView::update(const QMap<QString, DocumentSnapshot> &server,
                                               const QList<model::Mutation> &pending)
{
    QMap<QString, DocumentSnapshot> merged = server;
    for (const model::Mutation &mutation : pending) {
        std::optional<DocumentSnapshot> document;
        auto it = merged.find(mutation.path);
        if (it != merged.end())
            document = it.value();
        applyMutation(mutation, document);
        if (document)
            merged.insert(mutation.path, *document);
        else
            merged.remove(mutation.path);
    }

    QuerySnapshot snapshot;
    for (const DocumentSnapshot &document : std::as_const(merged))
        if (m_matcher.matches(document)) {
            snapshot.documents.append(document);
            snapshot.hasPendingWrites = snapshot.hasPendingWrites || document.hasPendingWrites;
        }
    std::stable_sort(snapshot.documents.begin(), snapshot.documents.end(),
                     [this](const DocumentSnapshot &a, const DocumentSnapshot &b) { return m_matcher.lessThan(a, b); });

    QMap<QString, const DocumentSnapshot *> before;
    for (const DocumentSnapshot &document : std::as_const(m_previous))
        before.insert(document.path, &document);
    QMap<QString, const DocumentSnapshot *> after;
    for (const DocumentSnapshot &document : std::as_const(snapshot.documents))
        after.insert(document.path, &document);

    bool metadataChanged = snapshot.hasPendingWrites != m_previousPending;
    for (const DocumentSnapshot &document : std::as_const(m_previous))
        if (!after.contains(document.path))
            snapshot.changes.append({DocumentChange::Type::Removed, document});
    for (const DocumentSnapshot &document : std::as_const(snapshot.documents)) {
        const DocumentSnapshot *old = before.value(document.path);
        if (!old)
            snapshot.changes.append({DocumentChange::Type::Added, document});
        else if (old->data != document.data)
            snapshot.changes.append({DocumentChange::Type::Modified, document});
        else if (old->hasPendingWrites != document.hasPendingWrites)
            metadataChanged = true;
    }
    if (m_delivered && snapshot.changes.isEmpty() && !metadataChanged)
        return std::nullopt;
    m_previous = snapshot.documents;
    m_previousPending = snapshot.hasPendingWrites;
    m_delivered = true;
    return snapshot;
}

} // namespace docdb::core
