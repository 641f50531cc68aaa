/*
 * Addresses one document by path and turns each read or write into a call on the shared
 * SyncEngine. get() wraps the engine's callback-style getDocument in an awaitable. set(),
 * update(), remove() and create() each send a one-mutation list through core::commitWrites and
 * differ only in the mutation kind.
 */
#include "DocumentReference.h"

#include "CollectionReference.h"
#include "core/CommitWrites.h"
#include "core/SyncEngine.h"
#include "remote/CallbackAwaiter.h"

namespace docdb {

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
    // Copies go into the callback so it holds the engine and path itself rather than reading them
    // through this reference.
    std::shared_ptr<core::SyncEngine> engine = m_engine;
    const QString path = m_path.toString();
    remote::CallbackAwaiter<Result<DocumentSnapshot>> read(
        [engine, path](std::function<void(Result<DocumentSnapshot>)> done) { engine->getDocument(path, std::move(done)); });
    Result<DocumentSnapshot> snapshot = co_await read;
    co_return snapshot;
}

QCoro::Task<Status> DocumentReference::set(const Map &data, SetOptions options) const
{
    // merge picks a Merge mutation, else a full Set.
    return core::commitWrites(m_engine, {{path(), options.merge ? model::Mutation::Kind::Merge : model::Mutation::Kind::Set, data}});
}

QCoro::Task<Status> DocumentReference::update(const Map &fields) const
{
    return core::commitWrites(m_engine, {{path(), model::Mutation::Kind::Update, fields}});
}

QCoro::Task<Status> DocumentReference::remove() const
{
    // A delete carries no fields.
    return core::commitWrites(m_engine, {{path(), model::Mutation::Kind::Delete, {}}});
}

QCoro::Task<Status> DocumentReference::create(const Map &data) const
{
    return core::commitWrites(m_engine, {{path(), model::Mutation::Kind::Create, data}});
}

} // namespace docdb
