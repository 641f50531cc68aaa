#pragma once

#include "../Result.h"
#include "../model/Mutation.h"
#include "Backoff.h"

#include <QList>
#include <QObject>

#include <functional>
#include <memory>

namespace docdb::remote {

class Datastore;

// Local writes, committed one at a time in the order they were made. While
// the service is unreachable they wait and are retried with backoff; only a
// permanent error fails one. A confirmed write stays in the overlay until the
// listeners have seen the server's view at or after its commit time.
class CommitQueue : public QObject
{
    Q_OBJECT

public:
    explicit CommitQueue(std::shared_ptr<Datastore> datastore);
    ~CommitQueue() override;

    // The mutation is encoded for the wire only when it is sent.
    void enqueue(model::Mutation mutation, std::function<void(Status)> done);
    // The writes the views lay over the server's documents, in order.
    QList<model::Mutation> overlay() const;
    // Forgets confirmed writes committed at or before readTime (all with none).
    bool dropConfirmed(std::optional<Timestamp> readTime);

    // The overlay changed on its own (a write rolled back).
    std::function<void()> onOverlayChanged;
    // A write was confirmed (it is still in the overlay).
    std::function<void()> onConfirmed;

private:
    struct Entry
    {
        quint64 id = 0;
        model::Mutation mutation;
        std::function<void(Status)> done;
        bool confirmed = false;
        Timestamp commitTime;
    };
    void pump();
    void finished(quint64 id, const Result<Timestamp> &result);

    std::shared_ptr<Datastore> m_datastore;
    QList<Entry> m_entries;
    quint64 m_nextId = 1;
    bool m_inFlight = false;
    Backoff m_backoff;
};

} // namespace docdb::remote
