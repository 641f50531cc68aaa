#include "CollectionReference.h"

#include "DocumentReference.h"
#include "model/DocumentId.h"
#include "core/SyncEngine.h"

namespace docdb {

CollectionReference::CollectionReference(std::shared_ptr<core::SyncEngine> engine, model::ResourcePath path)
    : Query(std::move(engine), model::QueryShape{std::move(path), {}, {}})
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
    return DocumentReference(m_engine, std::move(*path));
}

DocumentReference CollectionReference::newDocument() const
{
    // A generated id is always a valid segment.
    return document(model::generateDocumentId()).value();
}

QCoro::Task<Result<QString>> CollectionReference::add(const Map &data) const
{
    const DocumentReference reference = newDocument();
    // A create, so that a resend after a lost answer can never overwrite
    // what another client made of the document meanwhile; the commit queue
    // takes "already exists" on a resend as the first attempt's success.
    QCoro::Task<Status> creating = reference.create(data);
    Status status = co_await creating;
    if (status)
        co_return *status;
    co_return reference.id();
}

} // namespace docdb
