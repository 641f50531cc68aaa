#pragma once

#include "../DocumentSnapshot.h"
#include "../Result.h"
#include "../model/Mutation.h"
#include "../model/QueryShape.h"
#include "CallCancellation.h"
#include "Serializer.h"

#include <google/firestore/v1/firestore.grpc.pb.h>
#include <grpcpp/grpcpp.h>

#include <QList>
#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

struct AppConfig;

namespace docdb::remote {

// The connection to one database: the gRPC channel, the per-call metadata
// (bearer token and routing headers) and the one-shot calls. Every callback
// runs on the main thread.
class Datastore : public std::enable_shared_from_this<Datastore>
{
public:
    static std::shared_ptr<Datastore> create(const AppConfig &config);
    ~Datastore();

    const QString &projectId() const { return m_projectId; }
    // "projects/P/databases/(default)"
    const std::string &databaseName() const { return m_databaseName; }
    const Serializer &serializer() const { return m_serializer; }
    google::firestore::v1::Firestore::Stub *stub() const { return m_stub.get(); }
    const std::shared_ptr<grpc::Channel> &channel() const { return m_channel; }
    // Counts the connections this datastore moved to; calls go on the latest.
    quint64 connection() const { return m_connection; }
    // A call on the given connection found it dead while gRPC still takes it
    // as up: later calls go on a new connection (the old one is left to its
    // keepalive), and those told by onNewConnection move too. Nothing
    // happens when the datastore has moved on already.
    void reconnect(quint64 from);
    void onNewConnection(QObject *context, std::function<void()> moved);
    // The gRPC channels of this process still held by a datastore or a call.
    static int channelsInUse();

    void getDocument(const QString &path, std::function<void(Result<DocumentSnapshot>)> done);
    void runQuery(const model::QueryShape &shape, std::function<void(Result<QList<DocumentSnapshot>>)> done);
    // Encodes the mutations and commits them together; gives the commit time.
    // They go out only under userId's token: with another member's, the call
    // fails (Cancelled) without being sent. The call can be cancelled.
    std::shared_ptr<CallCancellation> commit(const QList<model::Mutation> &mutations, const QString &userId,
                                             std::function<void(Result<Timestamp>)> done);

    // A client context carrying the current token and the routing headers,
    // answered on the main thread. Without a provider, or while nobody is
    // signed in, calls go without a bearer.
    using ContextReady = std::function<void(std::shared_ptr<grpc::ClientContext>, std::optional<Error>)>;
    // With a member given, a token of anyone else is an error.
    void makeContext(bool forceRefresh, ContextReady ready, std::optional<QString> member = std::nullopt);

    // A caller-safe error from a gRPC status (no metadata, no token).
    static Error errorFrom(const grpc::Status &status, const char *what);

private:
    Datastore(const AppConfig &config);
    // Runs a unary call, retried once with a fresh token on UNAUTHENTICATED.
    void unary(std::function<void(grpc::ClientContext *, std::function<void(grpc::Status)>)> call,
               std::function<void(grpc::Status)> done, std::optional<QString> member = std::nullopt,
               std::shared_ptr<CallCancellation> cancellation = nullptr, bool retried = false);

    QString m_host;
    bool m_tls = false;
    quint64 m_connection = 0;
    QList<std::pair<QPointer<QObject>, std::function<void()>>> m_movers;
    QString m_projectId;
    std::string m_databaseName;
    Serializer m_serializer;
    std::optional<Error> m_unusable;
    std::shared_ptr<grpc::Channel> m_channel;
    std::shared_ptr<google::firestore::v1::Firestore::Stub> m_stub;
};

} // namespace docdb::remote
