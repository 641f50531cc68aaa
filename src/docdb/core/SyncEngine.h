#pragma once

#include "../Result.h"
#include "../model/Mutation.h"
#include "../model/QueryShape.h"
#include "Listener.h"
#include "Overlay.h"
#include "QueryView.h"
#include "RemoteDocuments.h"

#include <QMap>
#include <QObject>
#include <QPointer>

#include <memory>

struct AppConfig;

namespace docdb {
class TokenProvider;
namespace remote { class CommitQueue; class Datastore; class WatchStream; struct RemoteEvent; }
}

namespace docdb::core {

// Ties the watch stream, the commit queue and the listeners' views together.
// A remote event (the stream's consistent point) is taken into the server's
// documents, and each view is given only the documents that changed on the
// server or under the pending writes since it last updated; a view with
// nothing changed is left alone unless it owes a snapshot (its first, or a
// change of its from-cache state). Each view calls back only when it changed.
class SyncEngine : public QObject
{
    Q_OBJECT

public:
    static std::shared_ptr<SyncEngine> create(const AppConfig &config);
    ~SyncEngine() override;

    const std::shared_ptr<remote::Datastore> &datastore() const { return m_datastore; }

    // Shows the write in the views at once (on the next turn of the event
    // loop), then commits it after the writes made before it.
    void write(model::Mutation mutation, std::function<void(Status)> done);
    std::shared_ptr<Listener> listen(const model::QueryShape &shape, QObject *context, Listener::Callback callback);

private:
    explicit SyncEngine(const AppConfig &config);
    struct Registration
    {
        std::shared_ptr<Listener> listener;
        QueryView view;
        bool synced = false;              // a remote event has named its target
        QSet<QString> changed;            // on the server since the view last updated
        QList<model::Mutation> overlay;   // the pending writes the view last saw
    };
    void applyRemoteEvent(const remote::RemoteEvent &event);
    void unlisten(int targetId);
    void scheduleRaise();
    void raise();
    void watchProvider();

    std::shared_ptr<remote::Datastore> m_datastore;
    RemoteDocuments m_remote;
    std::unique_ptr<remote::WatchStream> m_watch;
    std::unique_ptr<remote::CommitQueue> m_commits;
    QMap<int, Registration> m_registrations; // by watch target
    bool m_raiseScheduled = false;
    std::optional<Timestamp> m_lastReadTime;
    QPointer<TokenProvider> m_provider;
    QMetaObject::Connection m_providerConnection;
};

} // namespace docdb::core
