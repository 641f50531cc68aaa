#include "SyncEngine.h"

#include "../TokenProvider.h"
#include "../remote/CommitQueue.h"
#include "../remote/Datastore.h"
#include "../remote/MainThread.h"
#include "../remote/WatchStream.h"

namespace docdb::core {

std::shared_ptr<SyncEngine> SyncEngine::create(const AppConfig &config)
{
    return std::shared_ptr<SyncEngine>(new SyncEngine(config));
}

SyncEngine::SyncEngine(const AppConfig &config)
    : m_datastore(remote::Datastore::create(config)),
      m_watch(std::make_unique<remote::WatchStream>(m_datastore)),
      m_commits(std::make_unique<remote::CommitQueue>(m_datastore))
{
    m_watch->onConsistent = [this](Timestamp readTime) {
        m_lastReadTime = readTime;
        m_commits->dropConfirmed(readTime);
        raise();
    };
    m_watch->onTargetError = [this](int targetId, Error error) {
        auto it = m_registrations.find(targetId);
        if (it == m_registrations.end())
            return;
        std::shared_ptr<Listener> listener = it->listener;
        m_registrations.erase(it);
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

void SyncEngine::write(model::Mutation mutation, google::firestore::v1::Write write, std::function<void(Status)> done)
{
    watchProvider();
    if (m_registrations.isEmpty())
        m_commits->dropConfirmed(std::nullopt);
    m_commits->enqueue(std::move(mutation), std::move(write), std::move(done));
    scheduleRaise();
}

std::shared_ptr<Listener> SyncEngine::listen(const model::QueryShape &shape, QObject *context, Listener::Callback callback)
{
    watchProvider();
    auto listener = std::make_shared<Listener>(context, std::move(callback));
    const int targetId = m_watch->addTarget(shape);
    // addTarget may have failed the target at once (a bad filter value).
    if (!m_watch->target(targetId)) {
        remote::postToMain([listener] {
            listener->deliver(Error{Error::InvalidArgument, QStringLiteral("The query cannot be listened to.")});
        });
        return listener;
    }
    m_registrations.insert(targetId, Registration{listener, QueryView(shape)});
    QPointer<SyncEngine> self(this);
    listener->onRemove = [self, targetId] {
        if (self)
            self->unlisten(targetId);
    };
    return listener;
}

void SyncEngine::unlisten(int targetId)
{
    if (m_registrations.remove(targetId))
        m_watch->removeTarget(targetId);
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
    const QList<model::Mutation> overlay = m_commits->overlay();
    for (int targetId : m_registrations.keys()) {
        auto it = m_registrations.find(targetId);
        if (it == m_registrations.end())
            continue; // removed by an earlier callback
        if (!it->listener->isActive()) {
            unlisten(targetId); // its context is gone
            continue;
        }
        const remote::WatchStream::Target *target = m_watch->target(targetId);
        if (!target || !target->consistent)
            continue;
        std::optional<QuerySnapshot> snapshot = it->view.update(target->consistentDocuments, overlay);
        if (snapshot) {
            std::shared_ptr<Listener> listener = it->listener;
            listener->deliver(*snapshot);
        }
    }
}

} // namespace docdb::core
