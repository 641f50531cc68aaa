#include "SyncEngine.h"

#include "../TokenProvider.h"
#include "../remote/CommitQueue.h"
#include "../remote/Datastore.h"
#include "../remote/MainThread.h"
#include "../remote/RemoteEvent.h"
#include "../remote/WatchStream.h"

namespace docdb::core {

std::shared_ptr<SyncEngine> SyncEngine::create(const AppConfig &config)
{
    return std::shared_ptr<SyncEngine>(new SyncEngine(config));
}

SyncEngine::SyncEngine(const AppConfig &config)
    : m_datastore(remote::Datastore::create(config)),
      m_watch(std::make_unique<remote::WatchStream>(m_datastore, [this](int targetId) { return m_remote.keys(targetId); })),
      m_commits(std::make_unique<remote::CommitQueue>(m_datastore))
{
    m_watch->onRemoteEvent = [this](const remote::RemoteEvent &event) { applyRemoteEvent(event); };
    m_watch->onTargetError = [this](int targetId, Error error) {
        auto it = m_registrations.find(targetId);
        if (it == m_registrations.end())
            return;
        std::shared_ptr<Listener> listener = it->listener;
        m_registrations.erase(it);
        m_remote.removeTarget(targetId);
        listener->onRemove = nullptr;
        listener->deliver(error);
    };
    m_commits->onOverlayChanged = [this] { scheduleRaise(); };
    // A confirmation can come after the stream already showed the write's
    // result: then the write leaves the overlay now, not at the next change.
    m_commits->onConfirmed = [this] {
        if (m_registrations.isEmpty() ? m_commits->dropConfirmed(std::nullopt)
                                      : (m_lastReadTime && m_commits->dropConfirmed(*m_lastReadTime)))
            scheduleRaise();
    };
}

SyncEngine::~SyncEngine()
{
    for (Registration &registration : m_registrations)
        registration.listener->onRemove = nullptr;
}

void SyncEngine::watchProvider()
{
    TokenProvider *provider = registeredTokenProvider();
    if (provider == m_provider)
        return;
    disconnect(m_providerConnection);
    m_provider = provider;
    if (provider)
        m_providerConnection = connect(provider, &TokenProvider::authStateChanged, this, [this] { m_watch->restart(); });
}

void SyncEngine::write(model::Mutation mutation, std::function<void(Status)> done)
{
    watchProvider();
    if (m_registrations.isEmpty())
        m_commits->dropConfirmed(std::nullopt);
    m_commits->enqueue(std::move(mutation), std::move(done));
    scheduleRaise();
}

std::shared_ptr<Listener> SyncEngine::listen(const model::QueryShape &shape, QObject *context, Listener::Callback callback)
{
    watchProvider();
    auto listener = std::make_shared<Listener>(context, std::move(callback));
    const int targetId = m_watch->addTarget(shape);
    // addTarget may have failed the target at once (a bad filter value).
    if (!m_watch->hasTarget(targetId)) {
        remote::postToMain([listener] {
            listener->deliver(Error{Error::InvalidArgument, QStringLiteral("The query cannot be listened to.")});
        });
        return listener;
    }
    m_registrations.insert(targetId, Registration{listener, QueryView(shape), false, {}, {}});
    QPointer<SyncEngine> self(this);
    listener->onRemove = [self, targetId] {
        if (self)
            self->unlisten(targetId);
    };
    return listener;
}

void SyncEngine::unlisten(int targetId)
{
    if (m_registrations.remove(targetId)) {
        m_watch->removeTarget(targetId);
        m_remote.removeTarget(targetId);
    }
}

void SyncEngine::applyRemoteEvent(const remote::RemoteEvent &event)
{
    m_lastReadTime = event.readTime;
    m_commits->dropConfirmed(event.readTime);
    for (auto change = event.targetChanges.cbegin(); change != event.targetChanges.cend(); ++change) {
        auto it = m_registrations.find(change.key());
        if (it == m_registrations.end())
            continue;
        it->changed.unite(m_remote.apply(change.key(), change.value(), event.documentUpdates));
        it->synced = true;
    }
    raise();
}

void SyncEngine::scheduleRaise()
{
    if (m_raiseScheduled)
        return;
    m_raiseScheduled = true;
    QPointer<SyncEngine> self(this);
    remote::postToMain([self] {
        if (self) {
            self->m_raiseScheduled = false;
            self->raise();
        }
    });
}

void SyncEngine::raise()
{
    const Overlay overlay(m_commits->overlay());
    for (int targetId : m_registrations.keys()) {
        auto it = m_registrations.find(targetId);
        if (it == m_registrations.end())
            continue; // removed by an earlier callback
        if (!it->listener->isActive()) {
            unlisten(targetId); // its context is gone
            continue;
        }
        if (!it->synced)
            continue; // the server's first view has not come yet
        QSet<QString> paths = std::move(it->changed);
        it->changed.clear();
        // Writes that came, went or were confirmed change what their
        // documents look like here.
        if (it->overlay != overlay.mutations()) {
            for (const model::Mutation &mutation : std::as_const(it->overlay))
                paths.insert(mutation.path);
            for (const QString &path : overlay.paths())
                paths.insert(path);
            it->overlay = overlay.mutations();
        }
        const bool fromCache = !m_watch->isCurrent(targetId);
        if (paths.isEmpty() && it->view.hasDelivered() && fromCache == it->view.isFromCache())
            continue;
        QueryView::Changes changes;
        changes.reserve(paths.size());
        for (const QString &path : std::as_const(paths))
            changes.insert(path, overlay.apply(path, m_remote.find(targetId, path)));
        if (std::optional<QuerySnapshot> snapshot = it->view.apply(changes, fromCache)) {
            std::shared_ptr<Listener> listener = it->listener;
            listener->deliver(*snapshot);
        }
    }
}

} // namespace docdb::core
