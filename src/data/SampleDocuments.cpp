/*
 * Keeps sample documents as an ordered list of id and map pairs, and finds a document by searching
 * the list for its id. Every value written through put or update passes through local first. local
 * replaces server-time placeholders, including those inside nested maps, with the current clock
 * time, so stored data never holds a placeholder.
 */
#include "SampleDocuments.h"

#include "Clock.h"

void SampleDocuments::put(const QString &id, const docdb::Map &data)
{
    docdb::Map kept;
    for (auto it = data.cbegin(); it != data.cend(); ++it)
        kept.insert(it.key(), local(it.value()));
    if (docdb::Map *document = find(id))
        *document = std::move(kept);
    else
        m_documents.append({id, std::move(kept)});
}

QString SampleDocuments::add(const docdb::Map &data)
{
    QString id;
    // Counts on from the last number used and skips ids already put directly; with sample-1
    // present and m_added at 0, the id becomes sample-2.
    do
        id = QStringLiteral("sample-%1").arg(++m_added);
    while (find(id));
    put(id, data);
    return id;
}

bool SampleDocuments::update(const QString &id, const docdb::Map &fields)
{
    docdb::Map *document = find(id);
    if (!document)
        return false;
    // Merged field by field; fields not named keep their values.
    for (auto it = fields.cbegin(); it != fields.cend(); ++it)
        document->insert(it.key(), local(it.value()));
    return true;
}

void SampleDocuments::remove(const QString &id)
{
    m_documents.removeIf([&id](const Document &document) { return document.first == id; });
}

docdb::Map *SampleDocuments::find(const QString &id)
{
    for (Document &document : m_documents) {
        if (document.first == id)
            return &document.second;
    }
    return nullptr;
}

docdb::Value SampleDocuments::local(const docdb::Value &value)
{
    if (value.isServerTimestamp())
        return docdb::Value(docdb::Timestamp::fromMillis(Clock::nowMillis()));
    // Only maps are searched for placeholders; any other value, arrays included, is returned as
    // given.
    if (const docdb::Map *map = value.mapIf()) {
        docdb::Map inner;
        for (auto it = map->cbegin(); it != map->cend(); ++it)
            inner.insert(it.key(), local(it.value()));
        return docdb::Value(std::move(inner));
    }
    return value;
}
