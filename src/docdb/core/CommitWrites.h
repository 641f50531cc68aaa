#pragma once

#include "../Result.h"
#include "../model/Mutation.h"

#include <QCoro/QCoroTask>

#include <QList>

#include <memory>

namespace docdb::core {

class SyncEngine;

// Hands the writes to the engine as one batch, which shows them to the
// listeners at once and commits them in order; the task ends with the
// commit. A write the service would refuse fails the batch before anything
// is kept. Takes its arguments by value: whatever started it may be gone
// while it waits.
QCoro::Task<Status> commitWrites(std::shared_ptr<SyncEngine> engine, QList<model::Mutation> mutations);

} // namespace docdb::core
