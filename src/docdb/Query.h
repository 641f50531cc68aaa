#pragma once

#include "ListenerRegistration.h"
#include "QuerySnapshot.h"
#include "Result.h"
#include "Value.h"
#include "model/QueryShape.h"

#include <QCoro/QCoroTask>

#include <QObject>

#include <functional>
#include <memory>

namespace docdb {

namespace core { class SyncEngine; }

// The documents of one collection that pass all filters (AND), in the given
// order (then by document name). Queries are values: each call gives a new one.
class Query
{
public:
    Query whereEqualTo(const QString &field, const Value &value) const;
    Query whereGreaterThanOrEqualTo(const QString &field, const Value &value) const;
    Query orderBy(const QString &field, bool descending = false) const;

    // A one-shot read, in the query's order.
    QCoro::Task<Result<QuerySnapshot>> get() const;

    // Calls back on the main thread with every new snapshot (or an error, once,
    // after which the listener is silent). No callback after context is destroyed.
    ListenerRegistration addSnapshotListener(QObject *context,
                                             std::function<void(const Result<QuerySnapshot> &)> callback) const;

    const model::QueryShape &shape() const { return m_shape; }

protected:
    Query(std::shared_ptr<core::SyncEngine> datastore, model::QueryShape shape);

    std::shared_ptr<core::SyncEngine> m_engine;
    model::QueryShape m_shape;
};

} // namespace docdb
