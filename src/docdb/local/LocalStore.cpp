/*
 * Keeps the sync engine's local state in one Persistence file, wrapping each public method's work
 * in a single Persistence::run transaction: Read for lookups, Write for cache and target changes,
 * and DurableWrite only in addBatch. A process-wide set of open paths makes open refuse a second
 * store on the same file, and the destructor frees the path again. Listens are counted per target
 * in memory only. collectGarbage runs at the end of writes that can grow the cache and after a
 * target's last unlisten, and it hands the collector the listened targets so their documents are
 * kept.
 */
#include "LocalStore.h"

#include "LruGarbageCollector.h"
#include "Persistence.h"

#include "../remote/RemoteEvent.h"

namespace docdb::local {

using Access = Persistence::Access;

namespace {
// The files a store of this process has open (main thread only). Never
// destroyed: a database kept in a static may close its store at exit, after
// this would be gone.
QSet<QString> &openFiles()
{
    static auto *files = new QSet<QString>;
    return *files;
}
}

std::unique_ptr<LocalStore> LocalStore::open(const QString &folder, const QString &projectId, const QString &userId,
                                             qint64 cacheSizeBytes)
{
    const QString path = Persistence::filePath(folder, projectId, userId);
    // The check compares path strings, so it depends on filePath building the same string for the
    // same folder, project and member.
    if (openFiles().contains(path)) {
        qCWarning(lcLocal).noquote() << "The offline store" << path
                                     << "is in use by another database of this app; this one keeps writes in memory only"
                                        " and drops those not sent when it closes.";
        return nullptr;
    }
    std::unique_ptr<Persistence> persistence = Persistence::open(path);
    if (!persistence)
        return nullptr;
    // The path is registered only after Persistence opened, so a failed open leaves no entry that
    // would block a later attempt.
    openFiles().insert(path);
    std::unique_ptr<LocalStore> store(new LocalStore(std::move(persistence), userId, cacheSizeBytes));
    // A smaller cap than last time applies from the start.
    store->m_persistence->run(Access::Write, [&] { store->collectGarbage(); });
    return store;
}

LocalStore::LocalStore(std::unique_ptr<Persistence> persistence, QString userId, qint64 cacheSizeBytes)
    : m_persistence(std::move(persistence)), m_userId(std::move(userId)), m_cacheSizeBytes(cacheSizeBytes)
{
}

LocalStore::~LocalStore()
{
    // m_persistence is still alive here, because members are destroyed after the destructor body.
    // Freeing the path lets a later open of the same member succeed.
    openFiles().remove(m_persistence->path());
}

const QString &LocalStore::path() const
{
    return m_persistence->path();
}

MutationBatch LocalStore::addBatch(Timestamp localWriteTime, const QList<model::Mutation> &mutations)
{
    MutationBatch batch{0, localWriteTime, mutations};
    // If run fails, the id is forced back to 0 even when the body had set one, because the insert
    // was rolled back.
    if (!m_persistence->run(Access::DurableWrite, [&] { batch = m_persistence->mutations().add(localWriteTime, mutations); }))
        batch.batchId = 0;
    return batch;
}

QList<MutationBatch> LocalStore::pendingBatches()
{
    QList<MutationBatch> batches;
    m_persistence->run(Access::Read, [&] { batches = m_persistence->mutations().all(); });
    return batches;
}

void LocalStore::acknowledgeBatch(qint64 batchId, const QList<DocumentSnapshot> &written, Timestamp commitTime)
{
    // Dropping the batch and caching its results in one transaction means a failure leaves either
    // the pending write or its written documents, never neither.
    m_persistence->run(Access::Write, [&] {
        m_persistence->mutations().remove(batchId);
        for (const DocumentSnapshot &document : written)
            m_persistence->documents().add(document, commitTime);
        collectGarbage();
    });
}

void LocalStore::removeBatch(qint64 batchId)
{
    m_persistence->run(Access::Write, [&] { m_persistence->mutations().remove(batchId); });
}

TargetData LocalStore::listen(const model::QueryShape &shape)
{
    TargetData target;
    m_persistence->run(Access::Write, [&] { target = m_persistence->targets().allocate(shape); });
    // Only a nonzero id is counted, so an allocation that failed adds no listen.
    if (target.targetId)
        ++m_listens[target.targetId];
    return target;
}

void LocalStore::unlisten(qint64 targetId)
{
    auto it = m_listens.find(targetId);
    // Example: after two listens on id 7 the count is 2. The first unlisten brings it to 1 and
    // returns; the second brings it to 0, erases the entry and may collect.
    if (it == m_listens.end() || --it.value() > 0)
        return;
    m_listens.erase(it);
    // Its documents may be what is over the cap now.
    if (m_persistence->documents().mayExceed(m_cacheSizeBytes))
        m_persistence->run(Access::Write, [&] { collectGarbage(); });
}

QHash<QString, DocumentSnapshot> LocalStore::targetDocuments(qint64 targetId)
{
    QHash<QString, DocumentSnapshot> found;
    m_persistence->run(Access::Read, [&] { found = m_persistence->documents().targetDocuments(targetId); });
    return found;
}

void LocalStore::applyRemoteEvent(const remote::RemoteEvent &event, const QHash<int, TargetUpdate> &targets)
{
    m_persistence->run(Access::Write, [&] {
        RemoteDocumentCache &documents = m_persistence->documents();
        TargetCache &targetCache = m_persistence->targets();
        for (auto it = event.documentUpdates.cbegin(); it != event.documentUpdates.cend(); ++it)
            documents.add(*it, event.readTime);
        for (const QString &path : event.deletedDocuments) {
            // A snapshot with only its path set is cached at readTime, so the cache remembers the
            // deletion.
            DocumentSnapshot missing;
            missing.path = path;
            documents.add(missing, event.readTime);
        }
        for (auto change = event.targetChanges.cbegin(); change != event.targetChanges.cend(); ++change) {
            // Watch ids missing from targets yield a default TargetUpdate with storeTarget 0, so
            // their changes are skipped.
            const TargetUpdate update = targets.value(change.key());
            if (!update.storeTarget)
                continue;
            if (!update.holdsResent)
                for (const DocumentSnapshot &document : change->resentDocuments)
                    documents.add(document, event.readTime);
            if (update.listInStep) {
                targetCache.removeDocuments(update.storeTarget, update.left);
                targetCache.addDocuments(update.storeTarget, update.entered);
            } else {
                // Example: the list on disk is {a, b}, and a reset sends {b, c} with nothing
                // removed. held becomes {a, b}, a is removed, and only c is added. Without a reset
                // held stays empty, so every sent path goes to addDocuments.
                const QSet<QString> sent = change->sentPaths();
                QStringList removed(change->removedDocuments.cbegin(), change->removedDocuments.cend());
                QSet<QString> held;
                // A reset names the target's whole result: what the list
                // held and was not sent left it.
                if (change->reset)
                    for (const QString &path : targetCache.documents(update.storeTarget)) {
                        held.insert(path);
                        if (!sent.contains(path))
                            removed.append(path);
                    }
                QStringList added;
                for (const QString &path : std::as_const(sent))
                    if (!held.contains(path))
                        added.append(path);
                targetCache.removeDocuments(update.storeTarget, removed);
                targetCache.addDocuments(update.storeTarget, added);
            }
            targetCache.update(TargetData{update.storeTarget, change->resumeToken, event.readTime, 0});
        }
        // Collection runs once, after all of the event's documents are in, inside the same
        // transaction.
        collectGarbage();
    });
}

void LocalStore::cacheReads(const QList<DocumentSnapshot> &documents)
{
    m_persistence->run(Access::Write, [&] {
        for (const DocumentSnapshot &document : documents)
            m_persistence->documents().add(document, document.updateTime);
        collectGarbage();
    });
}

std::optional<DocumentSnapshot> LocalStore::document(const QString &path)
{
    std::optional<DocumentSnapshot> found;
    m_persistence->run(Access::Read, [&] { found = m_persistence->documents().get(path); });
    return found;
}

QHash<QString, DocumentSnapshot> LocalStore::documents(const QSet<QString> &paths)
{
    QHash<QString, DocumentSnapshot> found;
    m_persistence->run(Access::Read, [&] {
        for (const QString &path : paths)
            if (std::optional<DocumentSnapshot> document = m_persistence->documents().get(path); document && document->exists)
                found.insert(path, *document);
    });
    return found;
}

QList<DocumentSnapshot> LocalStore::collection(const model::ResourcePath &collection)
{
    QList<DocumentSnapshot> found;
    m_persistence->run(Access::Read, [&] { found = m_persistence->documents().collection(collection); });
    return found;
}

void LocalStore::collectGarbage()
{
    if (!m_persistence->documents().mayExceed(m_cacheSizeBytes))
        return;
    QSet<qint64> active;
    // Every key in m_listens has a positive count, because unlisten erases a target when its count
    // reaches zero.
    for (auto it = m_listens.begin(); it != m_listens.end(); ++it)
        active.insert(it.key());
    LruGarbageCollector(*m_persistence).collect(active, m_cacheSizeBytes);
}

} // namespace docdb::local
