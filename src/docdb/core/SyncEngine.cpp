/*
 * Connects the member's commit queue, the local store, the watch stream and each listener's
 * QueryView, all on the main thread. A write goes to the store and to the CommitQueue, whose
 * overlay of pending mutations is laid over the server documents held in m_remote. Remote events
 * update m_remote and the store, and raise then turns each registration's changed paths into
 * QueryView changes and delivers the snapshots. useMember swaps the store and the queue when the
 * signed-in member changes, parking the old queue. A confirmed write leaves the overlay only once
 * every view shows it, and a timer listens again to any target that keeps leaving one out.
 */
#include "SyncEngine.h"

#include "../TokenProvider.h"
#include "../local/LocalStore.h"
#include "../remote/CommitQueue.h"
#include "../remote/Datastore.h"
#include "../remote/MainThread.h"
#include "../remote/RemoteEvent.h"
#include "../remote/WatchStream.h"

#include <Clock.h>

#include <deque>

namespace docdb::core {

namespace {
// The service cannot be reached: reads fall back to the cache.
bool isUnreachable(const Error &error)
{
    return error.code == Error::Unavailable || error.code == Error::DeadlineExceeded;
}
}

std::shared_ptr<SyncEngine> SyncEngine::create(const AppConfig &config, const Settings &settings)
{
    return std::shared_ptr<SyncEngine>(new SyncEngine(config, settings));
}

SyncEngine::SyncEngine(const AppConfig &config, const Settings &settings)
    : m_settings(settings),
      m_datastore(remote::Datastore::create(config)),
      m_watch(std::make_unique<remote::WatchStream>(m_datastore, [this](int targetId) { return m_remote.keys(targetId); }))
{
    m_watch->onRemoteEvent = [this](const remote::RemoteEvent &event) { applyRemoteEvent(event); };
    // Searches every target, taking the lowest id that holds the path.
    m_watch->knownDocument = [this](const QString &path) { return m_remote.find(path); };
    // The views say "from the cache" until the server is heard again.
    m_watch->onStreamLost = [this] { scheduleRaise(); };
    // Tears a failed target down as unlisten would, except that the watch stream is not asked to
    // remove it.
    m_watch->onTargetError = [this](int targetId, Error error) {
        auto it = m_registrations.find(targetId);
        if (it == m_registrations.end())
            return;
        // Copied before the erase, which destroys the registration that holds it.
        std::shared_ptr<Listener> listener = it->listener;
        if (m_local && it->storeTarget)
            m_local->unlisten(it->storeTarget);
        m_registrations.erase(it);
        m_remote.removeTarget(targetId);
        // Cleared so that the listener no longer holds a call back into this engine for a
        // registration that is already gone.
        listener->onRemove = nullptr;
        listener->deliver(error);
    };
    // After kUnshownWriteWaitMs with a view still leaving out a confirmed write, the engine
    // listens to those targets again.
    m_unshownWrites.setSingleShot(true);
    m_unshownWrites.setInterval(kUnshownWriteWaitMs);
    connect(&m_unshownWrites, &QTimer::timeout, this, &SyncEngine::listenAgainForUnshownWrites);
    // The member's writes kept from an earlier run go out without waiting
    // for the app's first call.
    QPointer<SyncEngine> self(this);
    // The QPointer turns the posted call into nothing if the engine is destroyed before it runs.
    remote::postToMain([self] {
        if (self)
            self->useSignedInMember();
    });
}

SyncEngine::~SyncEngine()
{
    // A listener can outlive the engine, so its call back into the engine is cleared here.
    for (Registration &registration : m_registrations)
        registration.listener->onRemove = nullptr;
}

void SyncEngine::watchProvider()
{
    TokenProvider *provider = registeredTokenProvider();
    // The same provider, including none twice in a row, keeps its existing connection.
    if (provider == m_provider)
        return;
    disconnect(m_providerConnection);
    m_provider = provider;
    if (provider)
        m_providerConnection = connect(provider, &TokenProvider::authStateChanged, this, [this](const QString &userId) {
            // Switches to the new member and then restarts the watch stream, so the targets are
            // listened to again after the switch.
            useMember(userId);
            m_watch->restart();
        });
}

void SyncEngine::useSignedInMember()
{
    watchProvider();
    // With no provider the member's user id is empty.
    useMember(m_provider ? m_provider->currentUserId() : QString());
}

std::unique_ptr<remote::CommitQueue> SyncEngine::makeQueue(const QString &userId)
{
    auto queue = std::make_unique<remote::CommitQueue>(m_datastore, userId);
    remote::CommitQueue *raw = queue.get();
    // raw lets a parked queue's callbacks see that it is no longer the current queue; only the
    // current queue raises the views.
    queue->onOverlayChanged = [this, raw] {
        if (raw == m_commits.get())
            scheduleRaise();
    };
    // A confirmation can come after the stream already showed the write's
    // result: then the write leaves the overlay now, not at the next change.
    queue->onConfirmed = [this, raw] {
        if (raw == m_commits.get() && dropShownWrites())
            scheduleRaise();
    };
    // userId is captured, so a batch acknowledged by a parked queue still reaches that member's
    // file.
    queue->onAcknowledged = [this, userId](qint64 batchId, const QList<model::Mutation> &mutations, Timestamp commitTime) {
        batchAcknowledged(userId, batchId, mutations, commitTime);
    };
    queue->onDropped = [this, userId](qint64 batchId) { batchDropped(userId, batchId); };
    return queue;
}

void SyncEngine::useMember(const QString &userId)
{
    // m_memberChosen makes the first call go through even for the empty user id, which equals the
    // initial m_userId.
    if (m_memberChosen && userId == m_userId)
        return;
    // The overlay the views showed before the switch; it is compared with the new member's overlay
    // below to decide whether to raise.
    const QList<model::Mutation> shown = m_commits ? m_commits->overlay() : QList<model::Mutation>();
    if (m_commits) {
        m_commits->setActive(false);
        m_parkedQueues[m_userId] = std::move(m_commits);
    }
    m_local.reset(); // closes the last member's file
    m_userId = userId;
    m_memberChosen = true;
    if (m_settings.persistenceEnabled)
        m_local = local::LocalStore::open(m_settings.resolvedDataFolder(), m_datastore->projectId(), userId,
                                          m_settings.cacheSizeBytes);

    // The member's queue as this run left it, or as their file kept it.
    auto parked = m_parkedQueues.find(userId);
    if (parked != m_parkedQueues.end()) {
        // A parked queue already holds its batches, so the file's pending batches are not enqueued
        // a second time.
        m_commits = std::move(parked->second);
        m_parkedQueues.erase(parked);
    } else {
        m_commits = makeQueue(userId);
        if (m_local)
            for (const local::MutationBatch &batch : m_local->pendingBatches())
                m_commits->enqueue(batch.mutations, batch.batchId, nullptr, true);
    }
    m_commits->setActive(true);
    for (Registration &registration : m_registrations) {
        // Each view is bound to a target in the new member's store, or to 0 without one.
        registration.storeTarget = m_local ? m_local->listen(registration.view.matcher().shape()).targetId : 0;
        registration.storeHasServerView = false; // what this view holds is in the last member's file
        registration.storeListInStep = false;
    }
    if (m_commits->overlay() != shown)
        scheduleRaise();
}

void SyncEngine::closeStore()
{
    // Turning persistence off also keeps batchAcknowledged, batchDropped and useMember from
    // opening any file later.
    m_settings.persistenceEnabled = false;
    m_local.reset();
    const Error closed{Error::Cancelled, QStringLiteral("The database was closed; the write is sent at the next start.")};
    const Error lost{Error::Cancelled,
                     QStringLiteral("The database was closed before the write was sent; it was not kept for the next start.")};
    for (auto &[userId, queue] : m_parkedQueues)
        queue->abandon(closed, lost);
    m_parkedQueues.clear();
    // A store target of 0 makes unlisten and applyRemoteEvent skip the store for these views.
    for (Registration &registration : m_registrations)
        registration.storeTarget = 0;
    if (m_commits) {
        m_commits->abandon(closed, lost);
        scheduleRaise();
    }
}

void SyncEngine::batchAcknowledged(const QString &userId, qint64 batchId, const QList<model::Mutation> &mutations,
                                   Timestamp commitTime)
{
    // Batch id 0 marks a write that was made without a store, so it has no batch to acknowledge.
    if (!batchId)
        return;
    // A member who signed out meanwhile has their file opened for this.
    std::unique_ptr<local::LocalStore> other;
    local::LocalStore *store = m_local.get();
    if (userId != m_userId && m_settings.persistenceEnabled) {
        other = local::LocalStore::open(m_settings.resolvedDataFolder(), m_datastore->projectId(), userId,
                                        m_settings.cacheSizeBytes);
        store = other.get();
    }
    if (!store)
        return;
    // The documents as the server now holds them, where this client can
    // know it: the cache keeps them so a later read offline sees the write.
    QHash<QString, std::optional<DocumentSnapshot>> written;
    // Mutations on one path build on the same entry, so a set followed by an update gives the
    // updated document; an update alone on a path the cache doesn't hold is skipped.
    for (const model::Mutation &mutation : mutations) {
        auto it = written.find(mutation.path);
        if (it == written.end()) {
            std::optional<DocumentSnapshot> cached = store->document(mutation.path);
            const bool replaces = mutation.kind == model::Mutation::Kind::Set || mutation.kind == model::Mutation::Kind::Create
                                  || mutation.kind == model::Mutation::Kind::Delete;
            if (!cached && !replaces)
                continue; // its other fields are not known here
            // A cached deletion counts as no document, which is the base a Set or Create builds
            // on.
            if (cached && !cached->exists)
                cached.reset();
            it = written.insert(mutation.path, cached);
        }
        applyMutation(mutation, *it, commitTime);
    }
    QList<DocumentSnapshot> documents;
    for (auto it = written.cbegin(); it != written.cend(); ++it) {
        // A path whose mutations leave no document is stored as a default snapshot that carries
        // only its path and id.
        DocumentSnapshot document = it->value_or(DocumentSnapshot());
        document.path = it.key();
        document.id = it.key().section(QLatin1Char('/'), -1);
        documents.append(document);
    }
    store->acknowledgeBatch(batchId, documents, commitTime);
}

void SyncEngine::batchDropped(const QString &userId, qint64 batchId)
{
    if (!batchId)
        return;
    // The current member's open store removes the batch; another member's file is opened just for
    // this, and only while persistence is on.
    if (userId == m_userId) {
        if (m_local)
            m_local->removeBatch(batchId);
    } else if (m_settings.persistenceEnabled) {
        if (std::unique_ptr<local::LocalStore> other = local::LocalStore::open(
                m_settings.resolvedDataFolder(), m_datastore->projectId(), userId, m_settings.cacheSizeBytes))
            other->removeBatch(batchId);
    }
}

void SyncEngine::write(QList<model::Mutation> mutations, std::function<void(Status)> done)
{
    useSignedInMember();
    // With no views, shownByEveryView counts every confirmed write as shown, so those writes leave
    // the overlay now.
    if (m_registrations.isEmpty())
        dropShownWrites();
    qint64 batchId = 0;
    // The store gives the batch its id; without a store the id stays 0, and the acknowledge and
    // drop handlers then skip it.
    if (m_local)
        batchId = m_local->addBatch(Timestamp::fromMillis(Clock::nowMillis()), mutations).batchId;
    m_commits->enqueue(std::move(mutations), batchId, std::move(done));
    scheduleRaise();
}

std::shared_ptr<Listener> SyncEngine::listen(const model::QueryShape &shape, QObject *context, Listener::Callback callback)
{
    useSignedInMember();
    auto listener = std::make_shared<Listener>(context, std::move(callback));
    // Without a store, the default TargetData has no target id and no resume token.
    const local::TargetData stored = m_local ? m_local->listen(shape) : local::TargetData();
    const int targetId = m_watch->addTarget(shape, stored.resumeToken);
    // addTarget may have failed the target at once (a bad filter value).
    if (!m_watch->hasTarget(targetId)) {
        if (m_local && stored.targetId)
            m_local->unlisten(stored.targetId);
        // The error is posted rather than delivered inside this call, and the listener is still
        // returned.
        remote::postToMain([listener] {
            listener->deliver(Error{Error::InvalidArgument, QStringLiteral("The query cannot be listened to.")});
        });
        return listener;
    }
    Registration registration{listener, QueryView(shape), stored.targetId, false, true, false, {}, {}};
    if (m_local) {
        // A query listened to before starts from its documents then, which
        // is also what a resumed listen builds on; a new one from what the
        // cache holds of its collection, until the server sends its result.
        const bool resumes = !stored.resumeToken.empty();
        QHash<QString, DocumentSnapshot> cached;
        // A resume token marks a query that was listened to before.
        if (resumes)
            cached = m_local->targetDocuments(stored.targetId);
        else
            for (const DocumentSnapshot &document : m_local->collection(shape.collection))
                cached.insert(document.path, document);
        if (resumes || !cached.isEmpty()) {
            // The first view takes every document of the target, not only
            // those named as changed.
            registration.synced = true;
            // Seeding replaces anything the watch target already held under this id.
            m_remote.seed(targetId, std::move(cached));
            scheduleRaise();
        }
    }
    m_registrations.insert(targetId, std::move(registration));
    QPointer<SyncEngine> self(this);
    // The target id is captured, so removing the listener unlistens exactly this registration.
    listener->onRemove = [self, targetId] {
        if (self)
            self->unlisten(targetId);
    };
    return listener;
}

void SyncEngine::unlisten(int targetId)
{
    auto it = m_registrations.find(targetId);
    if (it == m_registrations.end())
        return;
    if (m_local && it->storeTarget)
        m_local->unlisten(it->storeTarget);
    m_registrations.erase(it);
    m_watch->removeTarget(targetId);
    // The server documents are dropped last, after the store target and the watch target.
    m_remote.removeTarget(targetId);
}

void SyncEngine::getDocument(const QString &path, std::function<void(Result<DocumentSnapshot>)> done)
{
    useSignedInMember();
    QPointer<SyncEngine> self(this);
    m_datastore->getDocument(path, [self, path, done](Result<DocumentSnapshot> result) {
        // Without a store, every result, including an error, passes through unchanged.
        if (!self || !self->m_local) {
            done(result);
            return;
        }
        if (result.ok()) {
            self->m_local->cacheReads({result.value()});
            done(result);
            return;
        }
        // Only an unreachable service falls back to the cache; any other error is reported as it
        // is.
        if (!isUnreachable(result.error()) || !self->m_commits) {
            done(result);
            return;
        }
        std::optional<DocumentSnapshot> cached = self->m_local->document(path);
        const bool known = cached.has_value();
        // A cached deletion is still known: with no pending write, seen is empty, and the answer
        // is a default snapshot with only its path and id.
        if (cached && !cached->exists)
            cached.reset();
        std::optional<DocumentSnapshot> seen = Overlay(self->m_commits->overlay()).apply(path, cached ? &*cached : nullptr);
        if (!known && !seen) {
            done(result); // nothing is known of it here
            return;
        }
        DocumentSnapshot answer = seen.value_or(DocumentSnapshot());
        answer.path = path;
        answer.id = path.section(QLatin1Char('/'), -1);
        done(answer);
    });
}

void SyncEngine::runQuery(const model::QueryShape &shape, std::function<void(Result<QuerySnapshot>)> done)
{
    useSignedInMember();
    QPointer<SyncEngine> self(this);
    m_datastore->runQuery(shape, [self, shape, done](Result<QList<DocumentSnapshot>> found) {
        if (found.ok()) {
            if (self && self->m_local)
                self->m_local->cacheReads(found.value());
            QuerySnapshot snapshot;
            snapshot.documents = std::move(found.value());
            for (const DocumentSnapshot &document : std::as_const(snapshot.documents))
                snapshot.changes.append({DocumentChange::Type::Added, document});
            done(snapshot);
            return;
        }
        // Without a store, a queue or an unreachable service, the error is reported as it is.
        if (!self || !self->m_local || !self->m_commits || !isUnreachable(found.error())) {
            done(found.error());
            return;
        }
        // The cached documents of the collection, with the pending writes.
        const Overlay overlay(self->m_commits->overlay());
        QueryView::Changes changes;
        for (const DocumentSnapshot &document : self->m_local->collection(shape.collection))
            changes.insert(document.path, overlay.apply(document.path, &document));
        // Paths that have pending writes but were not in the collection's cached documents, such
        // as a document created only here.
        for (const QString &path : overlay.paths())
            if (!changes.contains(path)) {
                std::optional<DocumentSnapshot> cached = self->m_local->document(path);
                if (cached && !cached->exists)
                    cached.reset();
                changes.insert(path, overlay.apply(path, cached ? &*cached : nullptr));
            }
        QueryView view(shape);
        // A fresh view's first apply always gives a snapshot, and its matcher keeps only the
        // documents that match the query.
        done(*view.apply(changes, true));
    });
}

void SyncEngine::applyRemoteEvent(const remote::RemoteEvent &event)
{
    // Recorded so dropShownWrites can tell whether the views are at least as new as a write's
    // commit.
    m_lastReadTime = event.readTime;
    QHash<int, local::LocalStore::TargetUpdate> storeTargets;
    for (auto change = event.targetChanges.cbegin(); change != event.targetChanges.cend(); ++change) {
        // Changes for targets without a registration are skipped before m_remote is touched.
        auto it = m_registrations.find(change.key());
        if (it == m_registrations.end())
            continue;
        RemoteDocuments::Applied applied = m_remote.apply(change.key(), change.value(), event.documentUpdates);
        // Changed paths build up until the next raise consumes them.
        it->changed.unite(applied.changed);
        it->synced = true;
        if (!m_local || !it->storeTarget)
            continue;
        // Documents sent again as they were held are in the store already,
        // unless the view holds what another member's file was given, or the
        // target did not hold them so.
        storeTargets.insert(change.key(), {it->storeTarget, it->storeHasServerView && applied.heldResent, it->storeListInStep,
                                           std::move(applied.entered), std::move(applied.left)});
        if (change->reset)
            it->storeHasServerView = it->storeListInStep = true;
    }
    if (m_local)
        m_local->applyRemoteEvent(event, storeTargets);
    // Confirmed writes that this event shows leave the overlay before raise lays the remaining
    // ones over.
    if (m_commits)
        dropShownWrites();
    // Raised at once rather than scheduled, so the event's changes reach the views in this call.
    raise();
}

bool SyncEngine::dropShownWrites()
{
    bool kept = false;
    bool unshown = false;
    const auto shownByEveryView = [&](const QList<model::Mutation> &mutations, Timestamp commitTime) {
        if (m_registrations.isEmpty())
            return true; // no view to show it in
        // For example, a write committed at time 10 with the last read at time 8 is kept, since
        // the views cannot show it yet.
        if (!m_lastReadTime || commitTime > *m_lastReadTime)
            return false; // the views are older than the write
        for (auto it = m_registrations.cbegin(); it != m_registrations.cend(); ++it) {
            if (!m_watch->isCurrent(it.key()))
                return false; // its server view is still to come
            // Marks the case where a view is current but still leaves the write out, as opposed to
            // being behind; only this case starts the timer.
            if (leavesOut(it.key(), *it, mutations, commitTime)) {
                unshown = true;
                return false;
            }
        }
        return true;
    };
    // kept records whether any confirmed write stays in the overlay.
    const bool dropped = m_commits->dropConfirmed([&](const QList<model::Mutation> &mutations, Timestamp commitTime) {
        const bool shown = shownByEveryView(mutations, commitTime);
        kept = kept || !shown;
        return shown;
    });
    // Once no confirmed write stays, the timer stops and every target may be listened to again
    // later.
    if (!kept) {
        m_unshownWrites.stop();
        m_listenedAgain.clear();
    } else if (unshown && !m_unshownWrites.isActive()) {
        m_unshownWrites.start();
    }
    return dropped;
}

bool SyncEngine::leavesOut(int targetId, const Registration &registration, const QList<model::Mutation> &mutations,
                           Timestamp commitTime) const
{
    // A view given again from the start is the server's word.
    if (!m_watch->isCurrent(targetId) || m_listenedAgain.contains(targetId))
        return false;
    // A write is left out when, for any of its paths, the target's server document does not show
    // it as committed.
    return !std::all_of(mutations.cbegin(), mutations.cend(), [&](const model::Mutation &mutation) {
        return showsCommitted(m_remote.find(targetId, mutation.path), mutation.path, mutations, commitTime,
                              registration.view.matcher());
    });
}

void SyncEngine::listenAgainForUnshownWrites()
{
    if (!m_commits || !m_lastReadTime)
        return;
    QSet<int> targets;
    // Only writes committed at or before the last read are looked at; later ones are not expected
    // in the views yet.
    m_commits->forEachConfirmed([&](const QList<model::Mutation> &mutations, Timestamp commitTime) {
        if (commitTime > *m_lastReadTime)
            return;
        for (auto it = m_registrations.cbegin(); it != m_registrations.cend(); ++it)
            if (leavesOut(it.key(), *it, mutations, commitTime))
                targets.insert(it.key());
    });
    for (int targetId : std::as_const(targets)) {
        // From now on leavesOut treats this target as showing the write, so it is listened to
        // again at most once until m_listenedAgain is cleared.
        m_listenedAgain.insert(targetId);
        m_watch->listenAgain(targetId);
    }
}

void SyncEngine::scheduleRaise()
{
    // Calls made before the posted task runs all share one raise.
    if (m_raiseScheduled)
        return;
    m_raiseScheduled = true;
    QPointer<SyncEngine> self(this);
    remote::postToMain([self] {
        if (self) {
            // The flag is cleared before raising, so a raise scheduled from a delivery posts
            // again.
            self->m_raiseScheduled = false;
            self->raise();
        }
    });
}

void SyncEngine::raise()
{
    const Overlay overlay(m_commits ? m_commits->overlay() : QList<model::Mutation>());
    // A pending write's document that no target holds is laid over the
    // cache's copy, so an update of any cached document shows.
    QHash<QString, DocumentSnapshot> cachedBases;
    if (m_local && !overlay.mutations().isEmpty()) {
        const QList<QString> paths = overlay.paths();
        // The cache bases are read once per raise and shared by every view.
        cachedBases = m_local->documents(QSet<QString>(paths.cbegin(), paths.cend()));
    }
    // Keys are copied because a delivery or an unlisten can erase registrations during the loop,
    // so each one is looked up again.
    for (int targetId : m_registrations.keys()) {
        auto it = m_registrations.find(targetId);
        if (it == m_registrations.end())
            continue; // removed by an earlier callback
        if (!it->listener->isActive()) {
            unlisten(targetId); // its context is gone
            continue;
        }
        if (!it->synced)
            continue; // neither the server nor the cache has given a view yet
        // The view says it comes from the cache while its watch target is not current.
        const bool fromCache = !m_watch->isCurrent(targetId);
        if (!it->view.hasDelivered()) {
            // A first view is built from the whole target, so the changes gathered so far are
            // dropped and the overlay it shows is recorded.
            it->changed.clear();
            it->overlay = overlay.mutations();
            QuerySnapshot snapshot = firstView(targetId, it->view, overlay, cachedBases, fromCache);
            // Copied because a delivery can remove the registration that holds the listener.
            std::shared_ptr<Listener> listener = it->listener;
            listener->deliver(snapshot);
            continue;
        }
        // The moved-from set is cleared so it is left in a known empty state.
        QSet<QString> paths = std::move(it->changed);
        it->changed.clear();
        // Writes that came, went or were confirmed change what their
        // documents look like here.
        if (it->overlay != overlay.mutations()) {
            // Both the old and the new writes' paths are taken: a write that went leaves its
            // document to revert, and a new one changes its own.
            for (const model::Mutation &mutation : std::as_const(it->overlay))
                paths.insert(mutation.path);
            for (const QString &path : overlay.paths())
                paths.insert(path);
            it->overlay = overlay.mutations();
        }
        // With nothing named and the from-cache state unchanged, the view is not asked at all.
        if (paths.isEmpty() && it->view.hasDelivered() && fromCache == it->view.isFromCache())
            continue;
        QueryView::Changes changes;
        changes.reserve(paths.size());
        for (const QString &path : std::as_const(paths)) {
            // As in firstView, the target's server copy is used, or else the cache's copy of a
            // path with a pending write.
            const DocumentSnapshot *server = m_remote.find(targetId, path);
            if (!server)
                if (auto cached = cachedBases.constFind(path); cached != cachedBases.constEnd())
                    server = &cached.value();
            changes.emplace(path, overlay.apply(path, server));
        }
        // The view gives nothing when no document, pending-writes or from-cache state changed.
        if (std::optional<QuerySnapshot> snapshot = it->view.apply(changes, fromCache)) {
            std::shared_ptr<Listener> listener = it->listener;
            listener->deliver(*snapshot);
        }
    }
}

QuerySnapshot SyncEngine::firstView(int targetId, QueryView &view, const Overlay &overlay,
                                    const QHash<QString, DocumentSnapshot> &cachedBases, bool fromCache) const
{
    // Every document the target holds, each as it is unless a pending write
    // touches it, then the pending writes' documents it does not hold.
    const QHash<QString, DocumentSnapshot> &server = m_remote.documents(targetId);
    std::vector<const DocumentSnapshot *> documents;
    documents.reserve(size_t(server.size()));
    // A deque keeps its elements in place as it grows, so the pointers pushed into documents stay
    // valid; a vector could move them.
    std::deque<DocumentSnapshot> overlaid; // stays in place as it grows
    const auto add = [&](const QString &path, const DocumentSnapshot *base) {
        if (std::optional<DocumentSnapshot> seen = overlay.apply(path, base)) {
            overlaid.push_back(std::move(*seen));
            documents.push_back(&overlaid.back());
        }
    };
    // Documents that no pending write touches are pointed to where they are held, without a copy.
    for (auto it = server.cbegin(); it != server.cend(); ++it) {
        if (overlay.touches(it.key()))
            add(it.key(), &it.value());
        else
            documents.push_back(&it.value());
    }
    // Paths with pending writes that the target doesn't hold build on the cache's copy, or on
    // nothing; add skips any path whose overlay gives no document.
    for (const QString &path : overlay.paths()) {
        if (server.contains(path))
            continue;
        auto cached = cachedBases.constFind(path);
        add(path, cached == cachedBases.constEnd() ? nullptr : &cached.value());
    }
    return view.firstView(documents, fromCache);
}

} // namespace docdb::core
