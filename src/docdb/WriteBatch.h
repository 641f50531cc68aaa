#pragma once

#include "Result.h"
#include "SetOptions.h"
#include "model/Mutation.h"

#include <QCoro/QCoroTask>

#include <QList>

#include <memory>
#include <optional>

namespace docdb {

class DocumentReference;
namespace core { class SyncEngine; }

// Writes that land together or not at all: the listeners show them at once,
// as one change, and they are committed as one. Writes of one database only.
//   WriteBatch batch;
//   batch.update(task, {{"done", true}}).create(next, data);
//   Status status = co_await batch.commit();
class WriteBatch
{
public:
    WriteBatch &set(const DocumentReference &document, const Map &data, SetOptions options = {});
    WriteBatch &update(const DocumentReference &document, const Map &fields);
    WriteBatch &remove(const DocumentReference &document);
    // Fails the batch (AlreadyExists) when the document is there already.
    WriteBatch &create(const DocumentReference &document, const Map &data);

    bool isEmpty() const { return m_mutations.isEmpty(); }
    // Hands the writes over and ends when the service took or refused them;
    // the batch may go before the task ends. An empty batch succeeds at once.
    QCoro::Task<Status> commit() const;

private:
    void add(const DocumentReference &document, model::Mutation::Kind kind, const Map &data);

    std::shared_ptr<core::SyncEngine> m_engine;
    QList<model::Mutation> m_mutations;
    std::optional<Error> m_refused;
};

} // namespace docdb
