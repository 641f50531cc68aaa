#pragma once

#include "../Value.h"
#include "../model/Mutation.h"

#include <QList>

namespace docdb::local {

// Writes made together, committed together, in the order of their ids.
struct MutationBatch
{
    qint64 batchId = 0;
    Timestamp localWriteTime;
    QList<model::Mutation> mutations;
};

} // namespace docdb::local
