#pragma once

#include "../Result.h"
#include "../model/Mutation.h"
#include "../model/QueryShape.h"
#include "Listener.h"
#include "QueryView.h"

#include <QMap>
#include <QObject>
#include <QPointer>

#include <memory>

struct AppConfig;
namespace google::firestore::v1 { class Write; }

namespace docdb {
class TokenProvider;
namespace remote { class CommitQueue; class Datastore; class WatchStream; }
}

namespace docdb::core {

// Ties the watch stream, the commit queue and the listeners' views together:
// every consistent point of the stream and every change of the local writes
// recomputes the views, and each view calls back only when it changed.
class SyncEngine : public QObject
{
    Q_OBJECT

public:
    static std::shared_ptr<SyncEngine> create(const AppConfig &config);
    ~SyncEngine() override;

    const std::shared_ptr<remote::Datastore> &datastore() const { return m_datastore; }

    // Shows the write in the views at once (on the next turn of the event
    // loop), then commits it after the writes made before it.
    void write(model::Mutation mutation, google::firestore::v1::Write write, std::function<void(Status)> done);
    std::shared_ptr<Listener> listen(const model::QueryShape &shape, QObject *context, Listener::Callback callback);

private:
    explicit SyncEngine(const AppConfig &config);
    struct Registration
    {
        std::shared_ptr<Listener> listener;
        QueryView view;
    };
    void unlisten(int targetId);
    void scheduleRaise();
    void raise();
    void watchProvider();

    std::shared_ptr<remote::Datastore> m_datastore;
    std::unique_ptr<remote::WatchStream> m_watch;
    std::unique_ptr<remote::CommitQueue> m_commits;
    QMap<int, Registration> m_registrations; // by watch target
    bool m_raiseScheduled = false;
    std::optional<Timestamp> m_lastReadTime;
    QPointer<TokenProvider> m_provider;
    QMetaObject::Connection m_providerConnection;
};

} // namespace docdb::core
