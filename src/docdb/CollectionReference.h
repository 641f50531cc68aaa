#pragma once

#include "Query.h"

namespace docdb {

class DocumentReference;

class CollectionReference : public Query
{
public:
    QString id() const;
    // "orgs/o1/personalTasks"
    QString path() const;

    // A document of this collection; an invalid id gives an error value.
    Result<DocumentReference> document(const QString &id) const;
    // A document of this collection under a new generated 20-character id.
    DocumentReference newDocument() const;
    // Creates a new document under a generated id and gives the id.
    QCoro::Task<Result<QString>> add(const Map &data) const;

private:
    friend class Database;
    friend class DocumentReference;
    CollectionReference(std::shared_ptr<core::SyncEngine> datastore, model::ResourcePath path);
};

} // namespace docdb
