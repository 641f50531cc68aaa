/*
 * Builds query shapes without changing the receiver: each filter or order method copies this query
 * and appends one clause, so the original stays usable as a base. get() runs the shape once
 * through the engine's callback API. addSnapshotListener() hands the shape to the engine for
 * repeated results.
 */
#include "Query.h"

#include "core/Listener.h"
#include "core/SyncEngine.h"
#include "remote/CallbackAwaiter.h"

namespace docdb {

Query::Query(std::shared_ptr<core::SyncEngine> engine, model::QueryShape shape)
    : m_engine(std::move(engine)), m_shape(std::move(shape))
{
}

Query Query::whereEqualTo(const QString &field, const Value &value) const
{
    // Filters accumulate in call order, and the copy shares the engine pointer.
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
    std::shared_ptr<core::SyncEngine> engine = m_engine;
    // The callback gets its own copies, independent of this query object.
    const model::QueryShape shape = m_shape;
    remote::CallbackAwaiter<Result<QuerySnapshot>> run(
        [engine, shape](std::function<void(Result<QuerySnapshot>)> done) { engine->runQuery(shape, std::move(done)); });
    Result<QuerySnapshot> snapshot = co_await run;
    co_return snapshot;
}

ListenerRegistration Query::addSnapshotListener(QObject *context,
                                                std::function<void(const Result<QuerySnapshot> &)> callback) const
{
    // The registration keeps only a weak pointer to the returned listener.
    return ListenerRegistration(m_engine->listen(m_shape, context, std::move(callback)));
}

} // namespace docdb
