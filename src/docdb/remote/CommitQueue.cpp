#include "CommitQueue.h"

#include "CallCancellation.h"
#include "Datastore.h"

#include <grpcpp/channel.h>

#include <QPointer>
#include <QSet>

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

void CommitQueue::enqueue(QList<model::Mutation> mutations, qint64 batchId, std::function<void(Status)> done,
                          bool sentBefore)
{
    Entry entry;
    entry.id = m_nextId++;
    entry.batchId = batchId;
    entry.mutations = std::move(mutations);
    entry.done = std::move(done);
    entry.sentBefore = sentBefore;
    m_entries.append(std::move(entry));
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
    m_backingOff = false;
    // A write on its way over a connected channel has reached the service or
    // is about to: its answer is what the caller is told (it went under this
    // member's token). One still waiting for a connection goes back to
    // waiting, for the member's next session.
    if (m_datastore->channel()->GetState(false) == GRPC_CHANNEL_READY)
        return;
    for (const Entry &entry : std::as_const(m_entries))
        if (entry.call)
            entry.call->cancel();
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
        if (it->call)
            it->call->cancel();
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
    if (!m_active || m_backingOff)
        return;
    int inFlight = 0;
    for (const Entry &entry : std::as_const(m_entries))
        inFlight += entry.call ? 1 : 0;
    // The documents of earlier batches still to land: a later batch that
    // touches one waits for them.
    QSet<QString> waitedFor;
    for (Entry &entry : m_entries) {
        if (inFlight >= kMaxInFlight)
            return;
        if (entry.confirmed || (entry.answer && entry.answer->ok()))
            continue;
        const bool free = std::none_of(entry.mutations.cbegin(), entry.mutations.cend(),
                                       [&](const model::Mutation &mutation) { return waitedFor.contains(mutation.path); });
        for (const model::Mutation &mutation : std::as_const(entry.mutations))
            waitedFor.insert(mutation.path);
        if (entry.call || entry.answer || !free)
            continue;
        ++inFlight;
        QPointer<CommitQueue> self(this);
        const quint64 id = entry.id;
        // The answer comes on a later turn of the event loop, never inside this call.
        entry.call = m_datastore->commit(entry.mutations, m_userId, [self, id](Result<Timestamp> result) {
            if (self)
                self->answered(id, result);
        });
    }
}

void CommitQueue::answered(quint64 id, const Result<Timestamp> &result)
{
    auto it = std::find_if(m_entries.begin(), m_entries.end(), [id](const Entry &entry) { return entry.id == id; });
    if (it == m_entries.end())
        return;
    it->call.reset();
    if (!result.ok() && isTransient(result.error().code)) {
        // The attempt may have landed before its answer was lost.
        it->sentBefore = true;
        // Wait for the service, then send the same write again (writes are
        // idempotent: ids are chosen here). The batches that failed together
        // wait together.
        if (!m_backingOff) {
            m_backingOff = true;
            QPointer<CommitQueue> self(this);
            m_backoff.schedule(this, [self] {
                if (!self)
                    return;
                self->m_backingOff = false;
                self->pump();
            });
        }
        return;
    }
    it->answer = result;
    settle();
}

void CommitQueue::settle()
{
    for (;;) {
        auto it = std::find_if(m_entries.begin(), m_entries.end(), [](const Entry &entry) { return !entry.confirmed; });
        if (it == m_entries.end() || !it->answer)
            break;
        const Result<Timestamp> result = *it->answer;
        it->answer.reset();
        std::function<void(Status)> done = std::move(it->done);
        const qint64 batchId = it->batchId;
        m_backoff.reset();
        const bool landedBefore = !result.ok() && result.error().code == Error::AlreadyExists && it->sentBefore;
        if (result.ok() || landedBefore) {
            it->confirmed = true;
            it->commitTime = result.ok() ? result.value() : Timestamp();
            const QList<model::Mutation> mutations = it->mutations;
            pump();
            if (result.ok() && onAcknowledged)
                onAcknowledged(batchId, mutations, result.value());
            else if (landedBefore && onDropped)
                onDropped(batchId);
            if (onConfirmed)
                onConfirmed();
            if (done)
                done(std::nullopt);
            continue;
        }
        m_entries.erase(it);
        pump();
        if (onDropped)
            onDropped(batchId);
        if (onOverlayChanged)
            onOverlayChanged();
        if (done)
            done(result.error());
    }
}

} // namespace docdb::remote
