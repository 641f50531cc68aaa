#pragma once

#include <QSet>

namespace docdb::local {

class Persistence;

// Keeps the cached documents under a size: takes the least recently used
// first, among queries nobody listens to now and documents that no kept
// query holds. A listened query's documents and those with a pending write
// are never taken. Used inside Persistence::run().
class LruGarbageCollector
{
public:
    struct Collected
    {
        int targets = 0;
        int documents = 0;
    };

    explicit LruGarbageCollector(Persistence &persistence) : m_persistence(persistence) {}

    // Collects until the documents take at most capBytes, or nothing more
    // may go; activeTargets are the targets listened to now.
    Collected collect(const QSet<qint64> &activeTargets, qint64 capBytes);

private:
    Persistence &m_persistence;
};

} // namespace docdb::local
