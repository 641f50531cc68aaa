#include "CommitQueue.h"

#include "CallCancellation.h"
#include "Datastore.h"

#include <grpcpp/channel.h>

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

CommitQueue::CommitQueue(std::shared_ptr<Datastore> datastore, QString userId)
    : m_datastore(std::move(datastore)), m_userId(std::move(userId))
{
}

CommitQueue::~CommitQueue()
{
    m_backoff.cancel();
}

void CommitQueue::enqueue(QList<model::Mutation> mutations, qint64 batchId, std::function<void(Status)> done)
{
    m_entries.append(Entry{m_nextId++, batchId, std::move(mutations), std::move(done), false, {}});
    pump();
}

void CommitQueue::setActive(bool active)
{
    m_active = active;
    if (active) {
        pump();
        return;
    }
    m_backoff.cancel();
    // A write on its way over a connected channel has reached the service or
    // is about to: its answer is what the caller is told (it went under this
    // member's token). One still waiting for a connection goes back to
    // waiting, for the member's next session.
    if (m_inFlight && m_inFlightCall && m_datastore->channel()->GetState(false) != GRPC_CHANNEL_READY)
        m_inFlightCall->cancel();
}

void CommitQueue::abandon(const Error &stored, const Error &unstored)
{
    QList<std::pair<std::function<void(Status)>, Error>> answers;
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        if (it->confirmed) {
            ++it;
            continue;
        }
        // Its answer, should one still come, finds nothing to complete.
        if (m_inFlight && it->id == m_inFlightId && m_inFlightCall)
            m_inFlightCall->cancel();
        if (it->done)
            answers.append({std::move(it->done), it->batchId ? stored : unstored});
        it = m_entries.erase(it);
    }
    for (const auto &[done, error] : std::as_const(answers))
        done(error);
}

QList<model::Mutation> CommitQueue::overlay() const
{
    QList<model::Mutation> mutations;
    for (const Entry &entry : m_entries)
        mutations.append(entry.mutations);
    return mutations;
}

bool CommitQueue::dropConfirmed(const Shown &shown)
{
    const qsizetype before = m_entries.size();
    m_entries.removeIf([&](const Entry &entry) { return entry.confirmed && shown(entry.mutations, entry.commitTime); });
    return m_entries.size() != before;
}

void CommitQueue::forEachConfirmed(
    const std::function<void(const QList<model::Mutation> &mutations, Timestamp commitTime)> &visit) const
{
    for (const Entry &entry : m_entries)
        if (entry.confirmed)
            visit(entry.mutations, entry.commitTime);
}

void CommitQueue::pump()
{
    if (m_inFlight || !m_active)
        return;
    for (const Entry &entry : std::as_const(m_entries)) {
        if (entry.confirmed)
            continue;
        m_inFlight = true;
        m_inFlightId = entry.id;
        QPointer<CommitQueue> self(this);
        const quint64 id = entry.id;
        m_inFlightCall = m_datastore->commit(entry.mutations, m_userId, [self, id](Result<Timestamp> result) {
            if (self)
                self->finished(id, result);
        });
        return;
    }
}

void CommitQueue::finished(quint64 id, const Result<Timestamp> &result)
{
    m_inFlight = false;
    m_inFlightCall.reset();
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
    const qint64 batchId = it->batchId;
    if (result.ok()) {
        it->confirmed = true;
        it->commitTime = result.value();
        const QList<model::Mutation> mutations = it->mutations;
        pump();
        if (onAcknowledged)
            onAcknowledged(batchId, mutations, result.value());
        if (onConfirmed)
            onConfirmed();
        if (done)
            done(std::nullopt);
        return;
    }
    m_entries.erase(it);
    pump();
    if (onRefused)
        onRefused(batchId);
    if (onOverlayChanged)
        onOverlayChanged();
    if (done)
        done(result.error());
}

} // namespace docdb::remote
