#include "DocumentReference.h"

#include "CollectionReference.h"
#include "model/WriteBuilder.h"
#include "remote/CallbackAwaiter.h"
#include "remote/Datastore.h"

namespace docdb {

namespace {
QCoro::Task<Status> commitOne(std::shared_ptr<remote::Datastore> datastore, Result<model::v1::Write> write)
{
    if (!write.ok())
        co_return write.error();
    std::vector<model::v1::Write> writes{std::move(write.value())};
    co_return co_await remote::CallbackAwaiter<Status>(
        [datastore, writes = std::move(writes)](auto done) mutable { datastore->commit(std::move(writes), std::move(done)); });
}
}

DocumentReference::DocumentReference(std::shared_ptr<remote::Datastore> datastore, model::ResourcePath path)
    : m_datastore(std::move(datastore)), m_path(std::move(path))
{
}

QString DocumentReference::id() const
{
    return m_path.lastSegment();
}

QString DocumentReference::path() const
{
    return m_path.toString();
}

Result<CollectionReference> DocumentReference::collection(const QString &id) const
{
    Error error;
    std::optional<model::ResourcePath> path = m_path.child(id, &error);
    if (!path)
        return error;
    return CollectionReference(m_datastore, std::move(*path));
}

QCoro::Task<Result<DocumentSnapshot>> DocumentReference::get() const
{
    std::shared_ptr<remote::Datastore> datastore = m_datastore;
    const QString path = m_path.toString();
    co_return co_await remote::CallbackAwaiter<Result<DocumentSnapshot>>(
        [datastore, path](auto done) { datastore->getDocument(path, std::move(done)); });
}

QCoro::Task<Status> DocumentReference::set(const Map &data, SetOptions options) const
{
    return commitOne(m_datastore, model::WriteBuilder(m_datastore->values()).set(path(), data, options));
}

QCoro::Task<Status> DocumentReference::update(const Map &fields) const
{
    return commitOne(m_datastore, model::WriteBuilder(m_datastore->values()).update(path(), fields));
}

QCoro::Task<Status> DocumentReference::remove() const
{
    return commitOne(m_datastore, model::WriteBuilder(m_datastore->values()).remove(path()));
}

QCoro::Task<Status> DocumentReference::create(const Map &data) const
{
    return commitOne(m_datastore, model::WriteBuilder(m_datastore->values()).create(path(), data));
}

} // namespace docdb
