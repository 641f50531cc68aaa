#pragma once

#include "../Result.h"
#include "../Settings.h"
#include "../model/Mutation.h"
#include "../model/QueryShape.h"
#include "Listener.h"
#include "Overlay.h"
#include "QueryView.h"
#include "RemoteDocuments.h"

#include <QHash>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTimer>

#include <map>
#include <memory>

struct AppConfig;

namespace docdb {
class TokenProvider;
namespace local { class LocalStore; }
namespace remote { class CommitQueue; class Datastore; class WatchStream; struct RemoteEvent; }
}

namespace docdb::core {

// Ties the watch stream, the commit queues, the member's local store and the
// listeners' views together. A remote event (the stream's consistent point)
// is kept in the store and taken into the server's documents, and each view
// is given only the documents that changed on the server or under the
// pending writes since it last updated; a view with nothing changed is left
// alone unless it owes a snapshot (its first, or a change of its from-cache
// state). A listener whose query the store knows starts from the cache.
// Writes are kept in the signed-in member's store and queue; another
// member's wait, unsent, for that member to sign in again.
class SyncEngine : public QObject
{
    Q_OBJECT

public:
    static std::shared_ptr<SyncEngine> create(const AppConfig &config, const Settings &settings);
    ~SyncEngine() override;

    const std::shared_ptr<remote::Datastore> &datastore() const { return m_datastore; }
    // The Database is gone (the app quits): the member's file is closed and
    // left to the next Database, which sends the writes it keeps. Every
    // write not confirmed yet is answered now, those held in memory only
    // with an error saying they were not sent. References still held work
    // on, without a store.
    void closeStore();

    // Keeps the batch in the member's store before it returns, shows it in
    // the views at once (on the next turn of the event loop), then commits it
    // whole, after the batches made before it.
    void write(QList<model::Mutation> mutations, std::function<void(Status)> done);
    std::shared_ptr<Listener> listen(const model::QueryShape &shape, QObject *context, Listener::Callback callback);
    // One-shot reads from the server; while it cannot be reached, from the
    // cache with the pending writes laid over it.
    void getDocument(const QString &path, std::function<void(Result<DocumentSnapshot>)> done);
    void runQuery(const model::QueryShape &shape, std::function<void(Result<QuerySnapshot>)> done);

private:
    SyncEngine(const AppConfig &config, const Settings &settings);
    struct Registration
    {
        std::shared_ptr<Listener> listener;
        QueryView view;
        qint64 storeTarget = 0;           // the query's target in the member's store
        bool synced = false;              // the server's or the cache's view is known
        bool storeHasServerView = true;   // the member's store holds the documents this view was given
        // The store's list of the target's documents is the one this view
        // holds: known once a reset was kept there.
        bool storeListInStep = false;
        QSet<QString> changed;            // since the view last updated
        QList<model::Mutation> overlay;   // the pending writes the view last saw
    };
    void applyRemoteEvent(const remote::RemoteEvent &event);
    // Forgets the confirmed writes every listener's server view shows; true
    // when any went. A service can report a read time past a commit for a
    // view taken before it, and then never tell of the commit: such a write
    // stays in the overlay, and when the views still leave it out a while
    // later, their targets are asked for again from the start.
    bool dropShownWrites();
    // Whether the target's current server view fails to show a document of
    // the write, and the target was not asked for again for it yet.
    bool leavesOut(int targetId, const Registration &registration, const QList<model::Mutation> &mutations,
                   Timestamp commitTime) const;
    void listenAgainForUnshownWrites();
    void unlisten(int targetId);
    void scheduleRaise();
    void raise();
    // A view's first snapshot: everything its target holds, with the
    // pending writes laid over it.
    QuerySnapshot firstView(int targetId, QueryView &view, const Overlay &overlay,
                            const QHash<QString, DocumentSnapshot> &cachedBases, bool fromCache) const;
    void watchProvider();
    // Opens the member's store and brings their queue forward, parking the
    // last member's queue.
    void useMember(const QString &userId);
    void useSignedInMember();
    std::unique_ptr<remote::CommitQueue> makeQueue(const QString &userId);
    // Keeps what became of a member's batch, in their store.
    void batchAcknowledged(const QString &userId, qint64 batchId, const QList<model::Mutation> &mutations, Timestamp commitTime);
    void batchDropped(const QString &userId, qint64 batchId);

    Settings m_settings;
    std::shared_ptr<remote::Datastore> m_datastore;
    RemoteDocuments m_remote;
    std::unique_ptr<remote::WatchStream> m_watch;
    std::unique_ptr<local::LocalStore> m_local; // none without a usable file
    QString m_userId;
    bool m_memberChosen = false;
    std::unique_ptr<remote::CommitQueue> m_commits;
    std::map<QString, std::unique_ptr<remote::CommitQueue>> m_parkedQueues; // of members signed out meanwhile
    QMap<int, Registration> m_registrations; // by watch target
    bool m_raiseScheduled = false;
    std::optional<Timestamp> m_lastReadTime;
    QTimer m_unshownWrites;
    QSet<int> m_listenedAgain; // targets asked for again for a write their views left out
    // Time for the reset that usually follows such a view; short enough that
    // the write does not wait long as pending.
    static constexpr int kUnshownWriteWaitMs = 2000;
    QPointer<TokenProvider> m_provider;
    QMetaObject::Connection m_providerConnection;
};

} // namespace docdb::core
