#include "CommitQueue.h"

#include "Datastore.h"

#include <QPointer>

namespace docdb::remote {

namespace {
bool isTransient(Error::Code code)
{
    switch (code) {
    case Error::Unavailable:
    case Error::DeadlineExceeded:
    case Error::ResourceExhausted:
    case Error::Aborted:
    case Error::Internal:
    case Error::Unknown:
    case Error::Cancelled:
        return true;
    default:
        return false;
    }
}
}

CommitQueue::CommitQueue(std::shared_ptr<Datastore> datastore) : m_datastore(std::move(datastore)) {}

CommitQueue::~CommitQueue()
{
    m_backoff.cancel();
}

void CommitQueue::enqueue(model::Mutation mutation, std::function<void(Status)> done)
{
    m_entries.append(Entry{m_nextId++, std::move(mutation), std::move(done), false, {}});
    pump();
}

QList<model::Mutation> CommitQueue::overlay() const
{
    QList<model::Mutation> mutations;
    for (const Entry &entry : m_entries)
        mutations.append(entry.mutation);
    return mutations;
}

bool CommitQueue::dropConfirmed(std::optional<Timestamp> readTime)
{
    const qsizetype before = m_entries.size();
    m_entries.removeIf([&](const Entry &entry) { return entry.confirmed && (!readTime || entry.commitTime <= *readTime); });
    return m_entries.size() != before;
}

void CommitQueue::pump()
{
    if (m_inFlight)
        return;
    for (const Entry &entry : std::as_const(m_entries)) {
        if (entry.confirmed)
            continue;
        m_inFlight = true;
        QPointer<CommitQueue> self(this);
        const quint64 id = entry.id;
        m_datastore->commit({entry.mutation}, [self, id](Result<Timestamp> result) {
            if (self)
                self->finished(id, result);
        });
        return;
    }
}

void CommitQueue::finished(quint64 id, const Result<Timestamp> &result)
{
    m_inFlight = false;
    auto it = std::find_if(m_entries.begin(), m_entries.end(), [id](const Entry &entry) { return entry.id == id; });
    if (it == m_entries.end())
        return;
    if (!result.ok() && isTransient(result.error().code)) {
        // Wait for the service, then send the same write again (writes are
        // idempotent: ids are chosen here).
        QPointer<CommitQueue> self(this);
        m_backoff.schedule(this, [self] {
            if (self)
                self->pump();
        });
        return;
    }
    m_backoff.reset();
    std::function<void(Status)> done = std::move(it->done);
    if (result.ok()) {
        it->confirmed = true;
        it->commitTime = result.value();
        pump();
        if (onConfirmed)
            onConfirmed();
        if (done)
            done(std::nullopt);
        return;
    }
    m_entries.erase(it);
    pump();
    if (onOverlayChanged)
        onOverlayChanged();
    if (done)
        done(result.error());
}

} // namespace docdb::remote
