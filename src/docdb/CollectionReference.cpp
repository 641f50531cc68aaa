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

QCoro::Task<Result<QString>> CollectionReference::add(const Map &data) const
{
    const QString id = model::generateDocumentId();
    Result<DocumentReference> document = this->document(id);
    if (!document.ok())
        co_return document.error();
    const DocumentReference reference = document.value();
    // A plain set: the random id cannot collide, and a write retried after a
    // lost answer must not fail on its own first attempt.
    QCoro::Task<Status> creating = reference.set(data);
    Status status = co_await creating;
    if (status)
        co_return *status;
    co_return id;
}

} // namespace docdb
