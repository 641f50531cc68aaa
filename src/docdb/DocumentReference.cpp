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
    auto writes = std::make_shared<std::vector<model::v1::Write>>();
    writes->push_back(std::move(write.value()));
    // Named awaiters: GCC 12 mishandles temporaries inside co_await expressions.
    remote::CallbackAwaiter<Status> committed(
        [datastore, writes](std::function<void(Status)> done) { datastore->commit(std::move(*writes), std::move(done)); });
    Status status = co_await committed;
    co_return status;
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
    remote::CallbackAwaiter<Result<DocumentSnapshot>> read(
        [datastore, path](std::function<void(Result<DocumentSnapshot>)> done) { datastore->getDocument(path, std::move(done)); });
    Result<DocumentSnapshot> snapshot = co_await read;
    co_return snapshot;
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
