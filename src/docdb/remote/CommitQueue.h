#pragma once

#include "../Result.h"
#include "../model/Mutation.h"
#include "Backoff.h"

#include <QList>
#include <QObject>

#include <functional>
#include <memory>

namespace docdb::remote {

class CallCancellation;
class Datastore;

// One member's local writes, committed as the batches they were made in and
// only under that member's token. Up to ten batches are on the wire at once,
// though never two that touch the same document, so each document takes its
// writes in the order they were made; answers are taken in that order too (a
// batch's answer waits for those of the batches before it). While the
// service is unreachable the writes wait and are retried with backoff; only
// a permanent error fails one. A batch sent before whose answer was lost (a
// resend after a broken connection, or one kept from an earlier run) that
// the service now refuses because a document it creates already exists has
// landed the first time, and is taken as done. A confirmed write stays in
// the overlay until its owner finds that the listeners' server views show it.
class CommitQueue : public QObject
{
    Q_OBJECT

public:
    static constexpr int kMaxInFlight = 10;

    CommitQueue(std::shared_ptr<Datastore> datastore, QString userId);
    ~CommitQueue() override;

    const QString &userId() const { return m_userId; }
    // The mutations are encoded for the wire only when they are sent;
    // batchId names the batch in the member's store (0 when not stored).
    // A batch kept from an earlier run may have been sent already: sentBefore.
    void enqueue(QList<model::Mutation> mutations, qint64 batchId, std::function<void(Status)> done,
                 bool sentBefore = false);
    // Another member is signed in: nothing more is sent until the member is
    // back; a write already on its way to the connected service is answered
    // as the service answers.
    void setActive(bool active);
    // Drops every write not confirmed yet, answering those kept in the
    // member's store (the next client on the store sends them) with stored
    // and those held in memory only with unstored; those on their way are
    // cancelled.
    void abandon(const Error &stored, const Error &unstored);
    // The writes the views lay over the server's documents, in order.
    QList<model::Mutation> overlay() const;
    // Whether the views show a confirmed write, told its mutations and commit time.
    using Shown = std::function<bool(const QList<model::Mutation> &mutations, Timestamp commitTime)>;
    // Forgets the confirmed writes the views show; true when any went.
    bool dropConfirmed(const Shown &shown);
    // Gives each confirmed write still in the overlay to visit, in order.
    void forEachConfirmed(const std::function<void(const QList<model::Mutation> &mutations, Timestamp commitTime)> &visit) const;

    // The overlay changed on its own (a write rolled back).
    std::function<void()> onOverlayChanged;
    // A write was confirmed (it is still in the overlay).
    std::function<void()> onConfirmed;
    // The batch is done with: taken at its commit time; or gone from the
    // queue without one (refused for good, or found to have landed on an
    // earlier attempt, whose commit time is not known: it is kept in the
    // overlay as committed at the earliest time).
    std::function<void(qint64 batchId, const QList<model::Mutation> &mutations, Timestamp commitTime)> onAcknowledged;
    std::function<void(qint64 batchId)> onDropped;

private:
    struct Entry
    {
        quint64 id = 0;
        qint64 batchId = 0;
        QList<model::Mutation> mutations;
        std::function<void(Status)> done;
        bool sentBefore = false; // an earlier attempt may have landed
        std::shared_ptr<CallCancellation> call; // while on the wire
        std::optional<Result<Timestamp>> answer; // a final answer, waiting for those before it
        bool confirmed = false;
        Timestamp commitTime;
    };
    void pump();
    void answered(quint64 id, const Result<Timestamp> &result);
    // Takes the final answers that are next in order.
    void settle();

    std::shared_ptr<Datastore> m_datastore;
    QString m_userId;
    bool m_active = true;
    QList<Entry> m_entries;
    quint64 m_nextId = 1;
    bool m_backingOff = false;
    Backoff m_backoff;
};

} // namespace docdb::remote
