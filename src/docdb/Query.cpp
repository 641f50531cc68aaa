#include "Query.h"

#include "core/Listener.h"
#include "core/SyncEngine.h"
#include "remote/CallbackAwaiter.h"
#include "remote/Datastore.h"
#include "remote/MainThread.h"

namespace docdb {

Query::Query(std::shared_ptr<core::SyncEngine> engine, model::QueryShape shape)
    : m_engine(std::move(engine)), m_shape(std::move(shape))
{
}

Query Query::whereEqualTo(const QString &field, const Value &value) const
{
    Query query = *this;
    query.m_shape.filters.append({field, model::FieldFilter::Op::Equal, value});
    return query;
}

Query Query::whereGreaterThanOrEqualTo(const QString &field, const Value &value) const
{
    Query query = *this;
    query.m_shape.filters.append({field, model::FieldFilter::Op::GreaterThanOrEqual, value});
    return query;
}

Query Query::orderBy(const QString &field, bool descending) const
{
    Query query = *this;
    query.m_shape.orders.append({field, descending});
    return query;
}

QCoro::Task<Result<QuerySnapshot>> Query::get() const
{
    std::shared_ptr<remote::Datastore> datastore = m_engine->datastore();
    const model::QueryShape shape = m_shape;
    remote::CallbackAwaiter<Result<QList<DocumentSnapshot>>> run(
        [datastore, shape](std::function<void(Result<QList<DocumentSnapshot>>)> done) {
            datastore->runQuery(shape, std::move(done));
        });
    Result<QList<DocumentSnapshot>> found = co_await run;
    if (!found.ok())
        co_return found.error();
    QuerySnapshot snapshot;
    snapshot.documents = std::move(found.value());
    for (const DocumentSnapshot &document : snapshot.documents)
        snapshot.changes.append({DocumentChange::Type::Added, document});
    co_return snapshot;
}

ListenerRegistration Query::addSnapshotListener(QObject *context,
                                                std::function<void(const Result<QuerySnapshot> &)> callback) const
{
    return ListenerRegistration(m_engine->listen(m_shape, context, std::move(callback)));
}

} // namespace docdb
