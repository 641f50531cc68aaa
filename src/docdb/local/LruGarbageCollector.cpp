/*
 * Frees cache space by choosing between two kinds of victim ordered by sequence: documents no
 * target or pending write refers to, and targets nobody listens to now. Each pass compares the
 * oldest orphan's sequence with the first inactive target's and takes the older. After a target is
 * removed the orphans are queried again, because removing it can leave its documents unreferenced.
 * It stops at the cap, on a database failure, or when nothing may go.
 */
#include "LruGarbageCollector.h"

#include "Persistence.h"

#include <QList>

#include <limits>

namespace docdb::local {

namespace {
struct Orphan
{
    QString path;
    qint64 size = 0;
    qint64 sequence = 0;
};

// The least recently used documents that no target holds and no pending write names.
QList<Orphan> oldestOrphans(SqliteDatabase &database)
{
    SqliteStatement rows = database.statement(
        "SELECT path, size, sequence FROM remote_documents d"
        " WHERE NOT EXISTS (SELECT 1 FROM target_documents t WHERE t.path = d.path)"
        " AND NOT EXISTS (SELECT 1 FROM mutation_paths m WHERE m.path = d.path)"
        " ORDER BY sequence LIMIT 256");
    QList<Orphan> orphans;
    while (rows.next())
        orphans.append({rows.text(0), rows.int64(1), rows.int64(2)});
    return orphans;
}
}

LruGarbageCollector::Collected LruGarbageCollector::collect(const QSet<qint64> &activeTargets, qint64 capBytes)
{
    Collected collected;
    SqliteDatabase &database = m_persistence.database();
    RemoteDocumentCache &documents = m_persistence.documents();
    if (documents.byteSize() <= capBytes)
        return collected;

    QList<TargetData> inactive = m_persistence.targets().all();
    inactive.removeIf([&](const TargetData &target) { return activeTargets.contains(target.targetId); });

    while (documents.byteSize() > capBytes && !database.failed()) {
        // With no inactive target left, the maximum lets any orphan qualify.
        const qint64 oldestTarget = inactive.isEmpty() ? std::numeric_limits<qint64>::max() : inactive.first().sequence;
        const QList<Orphan> orphans = oldestOrphans(database);
        if (!orphans.isEmpty() && orphans.first().sequence <= oldestTarget) {
            // Documents older than any unlistened query go first.
            for (const Orphan &orphan : orphans) {
                // Stops mid-batch once under the cap or at the first document newer than the
                // oldest inactive target, which then goes first.
                if (orphan.sequence > oldestTarget || documents.byteSize() <= capBytes)
                    break;
                documents.forget(orphan.path, orphan.size);
                ++collected.documents;
            }
        } else if (!inactive.isEmpty()) {
            // Its documents may go once the query is gone.
            m_persistence.targets().remove(inactive.takeFirst().targetId);
            ++collected.targets;
        } else {
            break; // everything left is needed
        }
    }
    return collected;
}

} // namespace docdb::local
