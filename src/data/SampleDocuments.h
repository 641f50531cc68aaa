#pragma once

#include "Value.h"

#include <QList>
#include <QString>

#include <utility>

// The documents a store shows on sample data (a run with MIRVON_MOCK=1),
// kept in memory in place of the database: the member's changes show at once
// and are gone when the app quits.
class SampleDocuments
{
public:
    // Each id with its document, in the order they were put.
    using Document = std::pair<QString, docdb::Map>;
    const QList<Document> &documents() const { return m_documents; }

    // Replaces the document of that id, or puts it last.
    void put(const QString &id, const docdb::Map &data);
    // Puts the document under an id no other has, and gives that id.
    QString add(const docdb::Map &data);
    // The named fields replace the document's own, as an update does (a null
    // stays as the field's value); false, changing nothing, when there is no
    // such document.
    bool update(const QString &id, const docdb::Map &fields);
    void remove(const QString &id);

private:
    // A server time written here is the present moment.
    static docdb::Value local(const docdb::Value &value);
    docdb::Map *find(const QString &id);

    QList<Document> m_documents;
    int m_added = 0;
};
