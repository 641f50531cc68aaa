/*
 * Lays pending local writes over server documents. Overlay indexes its mutations by path, so
 * apply() replays only one document's writes. applyMutation performs a single write, either as
 * pending or as committed at a given time. showsCommitted uses that to rebuild a committed batch's
 * result and compare it with a server view.
 */
#include "Overlay.h"

#include "QueryMatcher.h"

namespace docdb::core {

namespace {
// A server timestamp placeholder becomes the commit time, or null while pending. Nested maps are
// rebuilt so placeholders inside them are replaced too; arrays pass through unchanged.
Value localValue(const Value &value, const std::optional<Timestamp> &committedAt)
{
    if (value.isServerTimestamp())
        return committedAt ? Value(*committedAt) : Value();
    if (const Map *map = value.mapIf()) {
        Map local;
        for (auto it = map->begin(); it != map->end(); ++it)
            local.insert(it.key(), localValue(it.value(), committedAt));
        return Value(std::move(local));
    }
    return value;
}
}

void applyMutation(const model::Mutation &mutation, std::optional<DocumentSnapshot> &document,
                   std::optional<Timestamp> committedAt)
{
    using Kind = model::Mutation::Kind;
    if (mutation.kind == Kind::Delete) {
        document.reset();
        return;
    }
    // An update of a document this client does not hold waits for the server.
    if (mutation.kind == Kind::Update && !document)
        return;
    // Set and Create, or any write to an absent document, start empty but keep the previous update
    // time. Merge and Update add to the existing data.
    if (!document || mutation.kind == Kind::Set || mutation.kind == Kind::Create) {
        DocumentSnapshot fresh;
        fresh.path = mutation.path;
        fresh.id = mutation.path.section(QLatin1Char('/'), -1);
        fresh.exists = true;
        if (document)
            fresh.updateTime = document->updateTime;
        document = fresh;
    }
    // Each given top-level key replaces the whole value under it; nested maps are not merged key
    // by key.
    for (auto it = mutation.data.begin(); it != mutation.data.end(); ++it)
        document->data.insert(it.key(), localValue(it.value(), committedAt));
    document->hasPendingWrites = !committedAt;
    if (committedAt)
        document->updateTime = *committedAt;
}

bool showsCommitted(const DocumentSnapshot *server, const QString &path, const QList<model::Mutation> &batch,
                    Timestamp commitTime, const QueryMatcher &query)
{
    // A server version at or after the commit time already contains the write.
    if (server && server->updateTime >= commitTime)
        return true;
    std::optional<DocumentSnapshot> committed;
    if (server)
        committed = *server;
    for (const model::Mutation &mutation : batch)
        if (mutation.path == path)
            applyMutation(mutation, committed, commitTime);
    // With a server document, it must still match the query and hold exactly the rebuilt data.
    // Without one, the writes must leave no matching document.
    const bool belongs = committed && query.matches(*committed);
    // A write that changed nothing leaves the document's update time as it was.
    return server ? belongs && committed->data == server->data : !belongs;
}

Overlay::Overlay(QList<model::Mutation> mutations) : m_mutations(std::move(mutations))
{
    // Positions are appended in ascending order, so apply() replays each document's writes in the
    // order they were made.
    for (qsizetype i = 0; i < m_mutations.size(); ++i)
        m_byPath[m_mutations[i].path].append(i);
}

std::optional<DocumentSnapshot> Overlay::apply(const QString &path, const DocumentSnapshot *server) const
{
    std::optional<DocumentSnapshot> document;
    if (server)
        document = *server;
    auto it = m_byPath.constFind(path);
    if (it != m_byPath.constEnd())
        for (qsizetype index : *it)
            applyMutation(m_mutations[index], document);
    return document;
}

} // namespace docdb::core
