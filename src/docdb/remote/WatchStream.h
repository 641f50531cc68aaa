#pragma once

#include "../Error.h"
#include "../model/QueryShape.h"
#include "Backoff.h"
#include "RemoteEvent.h"
#include "ResentDocuments.h"
#include "Serializer.h"
#include "WatchChangeAggregator.h"

#include <QMap>
#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>

namespace google::firestore::v1 { class ListenResponse; }
namespace grpc { class ByteBuffer; class Slice; class Status; }

namespace docdb::remote {

class Datastore;
class ListenCall;

// The one Listen stream of a database, with one target per listener. Its
// messages go to the change aggregator, and at each consistent point the
// remote event it builds goes to onRemoteEvent. Transient failures reopen
// the stream with backoff and resume tokens, and so does a stream that has
// gone quiet while the server owes a consistent point. Lives on the main
// thread; the gRPC call runs on gRPC's threads.
class WatchStream : public QObject
{
    Q_OBJECT

public:
    WatchStream(std::shared_ptr<Datastore> datastore, WatchChangeAggregator::SyncedKeys syncedKeys);
    ~WatchStream() override;

    // A resume token (kept from an earlier run) asks the server only for what
    // changed since it.
    int addTarget(const model::QueryShape &shape, std::string resumeToken = {});
    void removeTarget(int targetId);
    bool hasTarget(int targetId) const;
    // The server has said the target is in sync, and the stream is still up.
    bool isCurrent(int targetId) const;
    // Asks for the target's whole result again, without its resume token.
    void listenAgain(int targetId);
    // Drops every resume token and reopens (another member signed in).
    void restart();

    // One message of the stream off the wire; false when it does not parse.
    static bool readResponse(grpc::ByteBuffer *bytes, google::firestore::v1::ListenResponse *response);

    // The server's view at a consistent point.
    std::function<void(const RemoteEvent &event)> onRemoteEvent;
    // A target the server ended (permission, precondition): it is gone.
    std::function<void(int targetId, Error error)> onTargetError;
    // The stream ended or was found dead: no target is current until the
    // server says so again on the next stream.
    std::function<void()> onStreamLost;
    // The server's document this client holds at a path: one sent again as
    // it is (a reset, a resume) is taken from here instead of decoded.
    Serializer::KnownDocument knownDocument;

private:
    void open(bool forceRefresh);
    void close();
    void sendAdd(int targetId);
    void sendRemove(int targetId);
    // The aggregator started the target over: the server is asked for it anew.
    void askAgain(int targetId);
    void handle(quint64 generation, const grpc::Slice &message);
    void handle(const google::firestore::v1::ListenResponse &response, const ResentDocuments::Scan *scan);
    void closed(quint64 generation, const grpc::Status &status);
    void failTargets(const QList<int> &targetIds, const Error &error);
    void failAll(const Error &error);
    bool anyTargetNotCurrent() const;
    void heard();
    void quiet();
    // Opens the stream again on the datastore's new connection.
    void moved();
    void lost();

    std::shared_ptr<Datastore> m_datastore;
    QMap<int, model::QueryShape> m_targets;
    WatchChangeAggregator m_aggregator;
    int m_nextTargetId = 2;
    std::shared_ptr<ListenCall> m_call;
    quint64 m_callConnection = 0; // the datastore's connection the call went on
    quint64 m_generation = 0;
    quint64 m_unreadable = 0; // the generation whose call failed to read a message
    ResentDocuments m_resent;
    bool m_opening = false;
    bool m_refreshedToken = false;
    Backoff m_backoff;
    // Armed while the server owes a consistent point (a target was asked for,
    // or changes came that no consistent point has closed yet). A stream can
    // fall silent with the call still open: a server that breaks the
    // stream's message framing leaves gRPC waiting, with no error, for a
    // message that never ends, and so does a connection that stopped
    // carrying packets before keepalive finds it dead. On expiry the stream
    // opens again on a new connection. The limit doubles on each expiry, up
    // to 2 min, so that a slow first result is not cut off again and again.
    QTimer m_quiet;
    int m_quietLimitMs = kQuietLimitMs;
    bool m_owed = false;
    static constexpr int kQuietLimitMs = 15000;
};

} // namespace docdb::remote
