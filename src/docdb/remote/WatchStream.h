#pragma once

#include "../DocumentSnapshot.h"
#include "../Error.h"
#include "../model/QueryShape.h"
#include "Backoff.h"

#include <QMap>
#include <QObject>

#include <functional>
#include <memory>
#include <string>

namespace google::firestore::v1 { class ListenResponse; }
namespace grpc { class Status; }

namespace docdb::remote {

class Datastore;
class ListenCall;

// The one Listen stream of a database, with one target per listener. It keeps
// each target's documents as the server sent them and says when they form a
// consistent view (a global NO_CHANGE with a read time after CURRENT).
// Transient failures reopen the stream with backoff and resume tokens.
// Lives on the main thread; the gRPC call runs on gRPC's threads.
class WatchStream : public QObject
{
    Q_OBJECT

public:
    struct Target
    {
        model::QueryShape shape;
        std::string resumeToken;
        bool current = false;     // CURRENT seen since the last (re)add or RESET
        bool consistent = false;  // docs have formed a consistent view at least once
        QMap<QString, DocumentSnapshot> documents; // as received, possibly mid-change
        QMap<QString, DocumentSnapshot> consistentDocuments; // as of the last consistent point
    };

    explicit WatchStream(std::shared_ptr<Datastore> datastore);
    ~WatchStream() override;

    int addTarget(const model::QueryShape &shape);
    void removeTarget(int targetId);
    const Target *target(int targetId) const;
    // Drops every resume token and reopens (another member signed in).
    void restart();

    // The targets marked consistent hold the server's view as of readTime.
    std::function<void(Timestamp readTime)> onConsistent;
    // A target the server ended (permission, precondition): it is gone.
    std::function<void(int targetId, Error error)> onTargetError;

private:
    void open(bool forceRefresh);
    void close();
    void sendAdd(int targetId);
    void handle(quint64 generation, const google::firestore::v1::ListenResponse &response);
    void closed(quint64 generation, const grpc::Status &status);
    void failAll(const Error &error);

    std::shared_ptr<Datastore> m_datastore;
    QMap<int, Target> m_targets;
    int m_nextTargetId = 2;
    std::shared_ptr<ListenCall> m_call;
    quint64 m_generation = 0;
    bool m_opening = false;
    bool m_refreshedToken = false;
    Backoff m_backoff;
};

} // namespace docdb::remote
