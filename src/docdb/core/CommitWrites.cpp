/*
 * Checks each mutation, then hands the whole list to the engine's write and suspends until its
 * callback reports the status.
 */
#include "CommitWrites.h"

#include "../remote/CallbackAwaiter.h"
#include "SyncEngine.h"

namespace docdb::core {

QCoro::Task<Status> commitWrites(std::shared_ptr<SyncEngine> engine, QList<model::Mutation> mutations)
{
    // Ends with success at once, so an empty batch never touches the engine, which may be null.
    if (mutations.isEmpty())
        co_return std::nullopt;
    for (const model::Mutation &mutation : std::as_const(mutations))
        if (std::optional<Error> error = mutation.check())
            co_return *error;
    // The shared pointer keeps the moved mutations alive inside the awaiter's callable until it
    // runs.
    auto pending = std::make_shared<QList<model::Mutation>>(std::move(mutations));
    // Named awaiters: GCC 12 mishandles temporaries inside co_await expressions.
    remote::CallbackAwaiter<Status> committed([engine, pending](std::function<void(Status)> done) {
        engine->write(std::move(*pending), std::move(done));
    });
    Status status = co_await committed;
    co_return status;
}

} // namespace docdb::core
