#include "CollectionReference.h"

#include "DocumentReference.h"
#include "model/DocumentId.h"
#include "remote/Datastore.h"

namespace docdb {

CollectionReference::CollectionReference(std::shared_ptr<remote::Datastore> datastore, model::ResourcePath path)
    : Query(std::move(datastore), model::QueryShape{std::move(path), {}, {}})
{
}

QString CollectionReference::id() const
{
    return m_shape.collection.lastSegment();
}

QString CollectionReference::path() const
{
    return m_shape.collection.toString();
}

Result<DocumentReference> CollectionReference::document(const QString &id) const
{
    Error error;
    std::optional<model::ResourcePath> path = m_shape.collection.child(id, &error);
    if (!path)
        return error;
    return DocumentReference(m_datastore, std::move(*path));
}

QCoro::Task<Result<QString>> CollectionReference::add(const Map &data) const
{
    const QString id = model::generateDocumentId();
    Result<DocumentReference> document = this->document(id);
    if (!document.ok())
        co_return document.error();
    const DocumentReference reference = document.value();
    QCoro::Task<Status> creating = reference.create(data);
    Status status = co_await creating;
    if (status)
        co_return *status;
    co_return id;
}

} // namespace docdb
