#include "DocumentReference.h"

#include "CollectionReference.h"
#include "remote/CallbackAwaiter.h"
#include "core/SyncEngine.h"

namespace docdb {

namespace {
// Hands the write to the engine, which shows it to the listeners at once and
// commits it in order; the task ends with the commit.
QCoro::Task<Status> commitOne(std::shared_ptr<core::SyncEngine> engine, model::Mutation mutation)
{
    if (std::optional<Error> refused = mutation.check())
        co_return *refused;
    auto pending = std::make_shared<model::Mutation>(std::move(mutation));
    // Named awaiters: GCC 12 mishandles temporaries inside co_await expressions.
    remote::CallbackAwaiter<Status> committed([engine, pending](std::function<void(Status)> done) {
        engine->write(std::move(*pending), std::move(done));
    });
    Status status = co_await committed;
    co_return status;
}
}

DocumentReference::DocumentReference(std::shared_ptr<core::SyncEngine> engine, model::ResourcePath path)
    : m_engine(std::move(engine)), m_path(std::move(path))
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
    return CollectionReference(m_engine, std::move(*path));
}

QCoro::Task<Result<DocumentSnapshot>> DocumentReference::get() const
{
    std::shared_ptr<core::SyncEngine> engine = m_engine;
    const QString path = m_path.toString();
    remote::CallbackAwaiter<Result<DocumentSnapshot>> read(
        [engine, path](std::function<void(Result<DocumentSnapshot>)> done) { engine->getDocument(path, std::move(done)); });
    Result<DocumentSnapshot> snapshot = co_await read;
    co_return snapshot;
}

QCoro::Task<Status> DocumentReference::set(const Map &data, SetOptions options) const
{
    return commitOne(m_engine, {path(), options.merge ? model::Mutation::Kind::Merge : model::Mutation::Kind::Set, data});
}

QCoro::Task<Status> DocumentReference::update(const Map &fields) const
{
    return commitOne(m_engine, {path(), model::Mutation::Kind::Update, fields});
}

QCoro::Task<Status> DocumentReference::remove() const
{
    return commitOne(m_engine, {path(), model::Mutation::Kind::Delete, {}});
}

QCoro::Task<Status> DocumentReference::create(const Map &data) const
{
    return commitOne(m_engine, {path(), model::Mutation::Kind::Create, data});
}

} // namespace docdb
