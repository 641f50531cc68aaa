// Tokens on the wire. An expired one: the service answers UNAUTHENTICATED, the
// client asks the provider for a fresh token once and tries again; a second
// refusal is final. Another member signing in restarts the listen stream with
// that member's token. A message the client cannot read ends that listen,
// which opens again, and so does one whose framing the service broke; an
// empty message is a message. A write the service
// committed is answered as done even when its member signed out meanwhile,
// and stays in sight when the service's view leaves it out.
// The emulator accepts any token and sends only what it means to, so a small
// service of the test's own plays the database here.
#include "EmulatorDatabase.h"
#include "TextPrinting.h"

#include <google/firestore/v1/firestore.grpc.pb.h>
#include <grpcpp/grpcpp.h>

#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <atomic>
#include <map>
#include <mutex>
#include <thread>

using namespace docdb;
namespace v1 = google::firestore::v1;

namespace {

constexpr char kProject[] = "demo-auth";
// Its bytes from the third on read, once five bytes have pushed them along,
// as a field of no known number that holds the rest of the message.
const std::string kMisframedToken("rt\x3a\x0b" "abc", 7);

// Refuses the first calls of each kind it is told to, then serves one
// document to every listen target and takes every commit. A garbled listen
// sends a document whose name is no UTF-8 (the client cannot parse it) and
// then stays open, saying nothing more. Listens told to start with an empty
// message send one (every field at its default: zero bytes on the wire)
// before the target's. A misframed listen marks its current message with
// kMisframedToken and a fixed read time, for MisframingRelay to find. A held
// commit waits until it is let go. Committed documents are served beside
// t1, except by targets told to be stale: they wait for a commit, then serve
// t1 alone at a read time after it, as the emulator now and then does, and
// never tell of the commit.
class FakeFirestore final : public v1::Firestore::Service
{
public:
    std::atomic<int> listensToRefuse{0};
    std::atomic<int> listensToGarble{0};
    std::atomic<int> listensToStartEmpty{0};
    std::atomic<int> listensToMisframe{0};
    std::atomic<int> commitsToRefuse{0};
    std::atomic<bool> holdCommits{false};
    std::atomic<int> commitsHeld{0};
    std::atomic<int> targetsToServeStale{0};

    QStringList tokens(const char *method) const
    {
        std::lock_guard lock(m_mutex);
        return m_tokens.value(QString::fromLatin1(method));
    }
    // Whether each target added so far asked to resume.
    QList<bool> resumes() const
    {
        std::lock_guard lock(m_mutex);
        return m_resumes;
    }

    grpc::Status Listen(grpc::ServerContext *context,
                        grpc::ServerReaderWriter<v1::ListenResponse, v1::ListenRequest> *stream) override
    {
        record("Listen", context);
        if (listensToRefuse.fetch_sub(1) > 0)
            return grpc::Status(grpc::StatusCode::UNAUTHENTICATED, "the token has expired");
        const bool garbled = listensToGarble.fetch_sub(1) > 0;
        const bool misframed = listensToMisframe.fetch_sub(1) > 0;
        if (listensToStartEmpty.fetch_sub(1) > 0)
            stream->Write(v1::ListenResponse());
        v1::ListenRequest request;
        while (stream->Read(&request)) {
            if (!request.has_add_target())
                continue;
            const int target = request.add_target().target_id();
            if (garbled) {
                v1::ListenResponse unreadable;
                unreadable.mutable_document_change()->mutable_document()->set_name("tasks/\xff");
                unreadable.mutable_document_change()->add_target_ids(target);
                stream->Write(unreadable);
                continue; // until the client ends the call
            }
            {
                std::lock_guard lock(m_mutex);
                m_resumes.append(!request.add_target().resume_token().empty());
            }
            const bool stale = targetsToServeStale.fetch_sub(1) > 0;
            if (stale)
                waitForACommit();
            v1::ListenResponse response;
            response.mutable_target_change()->set_target_change_type(v1::TargetChange::ADD);
            response.mutable_target_change()->add_target_ids(target);
            stream->Write(response);

            response.Clear();
            v1::Document *document = response.mutable_document_change()->mutable_document();
            document->set_name(std::string("projects/") + kProject + "/databases/(default)/documents/tasks/t1");
            (*document->mutable_fields())["title"].set_string_value("Ship the deck");
            *document->mutable_update_time() = now();
            response.mutable_document_change()->add_target_ids(target);
            stream->Write(response);
            for (const v1::Document &committed : stale ? QList<v1::Document>() : committedDocuments()) {
                response.Clear();
                *response.mutable_document_change()->mutable_document() = committed;
                response.mutable_document_change()->add_target_ids(target);
                stream->Write(response);
            }

            response.Clear();
            response.mutable_target_change()->set_target_change_type(v1::TargetChange::CURRENT);
            response.mutable_target_change()->add_target_ids(target);
            response.mutable_target_change()->set_resume_token(misframed ? kMisframedToken : "token-1");
            *response.mutable_target_change()->mutable_read_time() = now();
            if (misframed) {
                response.mutable_target_change()->mutable_read_time()->set_seconds(1700000000);
                response.mutable_target_change()->mutable_read_time()->set_nanos(123456789);
            }
            stream->Write(response);

            response.Clear();
            response.mutable_target_change()->set_target_change_type(v1::TargetChange::NO_CHANGE);
            *response.mutable_target_change()->mutable_read_time() = now();
            stream->Write(response);
        }
        return grpc::Status::OK;
    }

    grpc::Status Commit(grpc::ServerContext *context, const v1::CommitRequest *request, v1::CommitResponse *response) override
    {
        record("Commit", context);
        if (commitsToRefuse.fetch_sub(1) > 0)
            return grpc::Status(grpc::StatusCode::UNAUTHENTICATED, "the token has expired");
        if (holdCommits) {
            ++commitsHeld;
            while (holdCommits)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        *response->mutable_commit_time() = now();
        std::lock_guard lock(m_mutex);
        for (const v1::Write &write : request->writes()) {
            if (!write.has_update())
                continue;
            v1::Document &kept = m_committed[write.update().name()];
            kept = write.update();
            *kept.mutable_update_time() = response->commit_time();
        }
        return grpc::Status::OK;
    }

private:
    QList<v1::Document> committedDocuments() const
    {
        std::lock_guard lock(m_mutex);
        QList<v1::Document> documents;
        for (const auto &[name, document] : m_committed)
            documents.append(document);
        return documents;
    }
    void waitForACommit() const
    {
        for (int waited = 0; committedDocuments().isEmpty() && waited < 20000; waited += 10)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::this_thread::sleep_for(std::chrono::milliseconds(5)); // the read time comes after the commit's
    }
    static google::protobuf::Timestamp now()
    {
        const qint64 ms = QDateTime::currentMSecsSinceEpoch();
        google::protobuf::Timestamp time;
        time.set_seconds(ms / 1000);
        time.set_nanos(int(ms % 1000) * 1000000);
        return time;
    }
    void record(const char *method, grpc::ServerContext *context)
    {
        const auto metadata = context->client_metadata();
        const auto it = metadata.find("authorization");
        const QString token = it == metadata.end() ? QString()
                                                   : QString::fromUtf8(it->second.data(), qsizetype(it->second.size()));
        std::lock_guard lock(m_mutex);
        m_tokens[QString::fromLatin1(method)].append(token);
    }

    mutable std::mutex m_mutex;
    QHash<QString, QStringList> m_tokens;
    QList<bool> m_resumes;
    std::map<std::string, v1::Document> m_committed;
};

// Between the client and the service: passes every byte, except that it does
// to the first listen message holding kMisframedToken what the emulator now
// and then does to its listen stream: the five-byte header of a message
// (flag 0, a length) lands inside another message's body. The client's gRPC
// then reads the message it is in short of its last five bytes, takes those
// as the next header, finds no valid flag there and waits on, silent, with
// the call still open. Reads the service's HTTP/2 frames and grows the one
// DATA frame it changes.
class MisframingRelay : public QObject
{
public:
    // The header goes this many bytes into the token.
    explicit MisframingRelay(int intoToken) : m_intoToken(intoToken)
    {
        connect(&m_server, &QTcpServer::newConnection, this, &MisframingRelay::accept);
    }
    bool listen(quint16 upstream)
    {
        m_upstream = upstream;
        return m_server.listen(QHostAddress::LocalHost);
    }
    QString address() const { return QStringLiteral("127.0.0.1:%1").arg(m_server.serverPort()); }
    bool misframed() const { return m_done; }

private:
    void accept()
    {
        while (QTcpSocket *client = m_server.nextPendingConnection()) {
            client->setParent(this);
            auto *service = new QTcpSocket(this);
            auto *pending = new QByteArray; // the service's bytes short of a whole frame
            connect(service, &QObject::destroyed, [pending] { delete pending; });
            connect(client, &QTcpSocket::readyRead, service, [client, service] { service->write(client->readAll()); });
            connect(service, &QTcpSocket::readyRead, client, [this, client, service, pending] {
                pending->append(service->readAll());
                while (pending->size() >= 9) {
                    const int length = (uchar(pending->at(0)) << 16) | (uchar(pending->at(1)) << 8) | uchar(pending->at(2));
                    if (pending->size() < 9 + length)
                        break;
                    QByteArray frame = pending->left(9 + length);
                    pending->remove(0, 9 + length);
                    const qsizetype at = frame.indexOf(QByteArray::fromStdString(kMisframedToken), 9);
                    if (frame.at(3) == 0 && at >= 0 && !m_done) {
                        m_done = true;
                        frame.insert(at + m_intoToken, QByteArray("\0\0\0\0\x10", 5));
                        const int grown = length + 5;
                        frame[0] = char(grown >> 16);
                        frame[1] = char(grown >> 8);
                        frame[2] = char(grown);
                    }
                    client->write(frame);
                }
            });
            connect(client, &QTcpSocket::disconnected, service, &QTcpSocket::disconnectFromHost);
            connect(service, &QTcpSocket::disconnected, client, &QTcpSocket::disconnectFromHost);
            service->connectToHost(QHostAddress::LocalHost, m_upstream);
        }
    }
    QTcpServer m_server;
    quint16 m_upstream = 0;
    int m_intoToken;
    bool m_done = false;
};

// Hands out a stale token until it is asked to refresh.
class ExpiringTokenProvider : public TokenProvider
{
public:
    QString currentUserId() const override { return m_user; }
    void getToken(bool forceRefresh, Callback done) override
    {
        if (forceRefresh)
            m_token = QStringLiteral("fresh");
        done(Token{m_token, m_user}, std::nullopt);
    }
    void expire() { m_token = QStringLiteral("stale"); }
    // What the sign-in bridge does when another member signs in (nobody:
    // the member signed out).
    void signIn(const QString &user)
    {
        m_user = user;
        m_token = user + QStringLiteral("-token");
        Q_EMIT authStateChanged(user);
    }

private:
    QString m_user = QStringLiteral("member");
    QString m_token = QStringLiteral("stale");
};

// What a listener on the query hears, kept in arrival order.
class Heard
{
public:
    explicit Heard(const Query &query)
        : registration(query.addSnapshotListener(nullptr, [this](const Result<QuerySnapshot> &r) {
              if (r.ok())
                  snapshots.append(r.value());
              else
                  errors.append(r.error());
          }))
    {
    }
    Heard(const Heard &) = delete;
    Heard &operator=(const Heard &) = delete;

    QList<QuerySnapshot> snapshots;
    QList<Error> errors;
    ListenerRegistration registration;
};

class DocDbTokens : public ::testing::Test
{
protected:
    void SetUp() override
    {
        grpc::ServerBuilder builder;
        int port = 0;
        builder.AddListeningPort("127.0.0.1:0", grpc::InsecureServerCredentials(), &port);
        builder.RegisterService(&service);
        server = builder.BuildAndStart();
        ASSERT_TRUE(server && port > 0) << "the test service did not start";
        servicePort = quint16(port);
        connectTo(QStringLiteral("127.0.0.1:%1").arg(port));
    }
    void connectTo(const QString &address)
    {
        AppConfig config = AppConfig::current();
        config.projectId = kProject;
        config.firestoreEmulatorHost = address;
        AppConfig::set(config);
        Database::resetInstance();
        registerTokenProvider("test", &provider);
    }
    void TearDown() override
    {
        registerTokenProvider({}, nullptr);
        Database::resetInstance();
        if (server)
            server->Shutdown(std::chrono::system_clock::now() + std::chrono::seconds(2));
    }
    CollectionReference tasks() { return Database::instance().collection("tasks").value(); }

    FakeFirestore service;
    std::unique_ptr<grpc::Server> server;
    quint16 servicePort = 0;
    ExpiringTokenProvider provider;
};

const QStringList staleThenFresh{"Bearer stale", "Bearer fresh"};

} // namespace

TEST_F(DocDbTokens, AListenRefusedOnceResumesWithAFreshToken)
{
    service.listensToRefuse = 1;
    Heard heard(tasks());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !heard.snapshots.isEmpty(); }, 20000)) << "no snapshot after the refresh";
    ASSERT_EQ(heard.snapshots.first().documents.size(), 1);
    EXPECT_EQ(heard.snapshots.first().documents.first().id, "t1");
    EXPECT_TRUE(heard.errors.isEmpty());
    EXPECT_EQ(service.tokens("Listen"), staleThenFresh);
    heard.registration.remove();
}

TEST_F(DocDbTokens, AListenRefusedTwiceFailsOnceAndStops)
{
    service.listensToRefuse = 1000;
    int snapshots = 0;
    QList<Error> errors;
    ListenerRegistration registration = tasks().addSnapshotListener(nullptr, [&](const Result<QuerySnapshot> &r) {
        if (r.ok())
            ++snapshots;
        else
            errors.append(r.error());
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !errors.isEmpty(); }, 20000)) << "the refusal was not delivered";
    QTest::qWait(3000); // longer than the first retry delay: nothing more may come
    EXPECT_EQ(errors.size(), 1);
    EXPECT_EQ(errors.first().code, Error::Unauthenticated);
    EXPECT_FALSE(errors.first().description.contains("stale")) << errors.first().description.toStdString();
    EXPECT_EQ(snapshots, 0);
    EXPECT_EQ(service.tokens("Listen"), staleThenFresh);
    registration.remove();
}

TEST_F(DocDbTokens, AListenThatSentAnUnreadableMessageIsEndedAndOpensAgain)
{
    service.listensToGarble = 1;
    Heard heard(tasks());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !heard.snapshots.isEmpty(); }, 20000))
        << "the listen stayed on the call whose message could not be read; listens made: "
        << service.tokens("Listen").size();
    EXPECT_EQ(ids(heard.snapshots.first()), QStringList{"t1"});
    EXPECT_FALSE(heard.snapshots.first().fromCache);
    EXPECT_TRUE(heard.errors.isEmpty());
    EXPECT_EQ(service.tokens("Listen").size(), 2);
    heard.registration.remove();
}

TEST_F(DocDbTokens, AnEmptyListenMessageIsReadAsOneAndTheStreamStaysOpen)
{
    service.listensToStartEmpty = 1;
    Heard heard(tasks());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !heard.snapshots.isEmpty() && !heard.snapshots.last().fromCache; }, 20000))
        << "no snapshot from the server; listens made: " << service.tokens("Listen").size();
    EXPECT_EQ(ids(heard.snapshots.last()), QStringList{"t1"});
    EXPECT_TRUE(heard.errors.isEmpty());
    EXPECT_EQ(service.tokens("Listen").size(), 1) << "the stream was opened again after the empty message";
    heard.registration.remove();
}

TEST_F(DocDbTokens, AListenWhoseFramingTheServiceBrokeOpensAgainAndSyncs)
{
    const struct
    {
        const char *name;
        int intoToken;
    } cases[] = {
        {"the message the header lands in still reads", 2},
        {"the message the header lands in no longer reads", 5},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        service.listensToMisframe = 1;
        const int listensBefore = int(service.tokens("Listen").size());
        MisframingRelay relay(c.intoToken);
        ASSERT_TRUE(relay.listen(servicePort));
        connectTo(relay.address());
        Heard heard(tasks());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !heard.snapshots.isEmpty() && !heard.snapshots.last().fromCache; }, 60000))
            << "no snapshot from the server; the stream was misframed: " << relay.misframed()
            << "; listens made: " << service.tokens("Listen").size() - listensBefore;
        EXPECT_TRUE(relay.misframed());
        EXPECT_EQ(ids(heard.snapshots.last()), QStringList{"t1"});
        EXPECT_TRUE(heard.errors.isEmpty());
        EXPECT_EQ(service.tokens("Listen").size() - listensBefore, 2);
        heard.registration.remove();
    }
}

TEST_F(DocDbTokens, AWriteCommittedAfterItsMemberSignedOutIsAnsweredAsDone)
{
    service.holdCommits = true;
    provider.signIn("ann");
    auto write = std::make_shared<TrackedWrite>();
    track(tasks().document("t3").value().set({{"title", "Book the room"}}), write);
    ASSERT_TRUE(QTest::qWaitFor([&] { return service.commitsHeld == 1; }, 20000)) << "the write was not sent";
    provider.signIn({});
    QTest::qWait(200); // the sign-out is taken in while the commit is on its way
    service.holdCommits = false;
    ASSERT_TRUE(QTest::qWaitFor([&] { return write->finished; }, 20000)) << "the committed write was never answered";
    EXPECT_FALSE(write->status) << write->status->description.toStdString();
    // It is not sent again, under anyone's token.
    Database::resetInstance();
    provider.signIn("ann");
    QTest::qWait(500);
    EXPECT_EQ(service.tokens("Commit"), QStringList{"Bearer ann-token"});
}

TEST_F(DocDbTokens, AWriteTheServicesViewLeavesOutStaysInSightUntilAFreshViewHasIt)
{
    service.targetsToServeStale = 1;
    Heard heard(tasks());
    ASSERT_TRUE(QTest::qWaitFor([&] { return service.resumes().size() == 1; }, 20000)) << "the target was not added";
    Status status = QCoro::waitFor(tasks().document("t2").value().set({{"title", "Call the printer"}}));
    ASSERT_FALSE(status) << status->description.toStdString();
    const auto synced = [&] {
        return !heard.snapshots.isEmpty() && !heard.snapshots.last().fromCache && !heard.snapshots.last().hasPendingWrites
            && ids(heard.snapshots.last()) == QStringList{"t1", "t2"};
    };
    ASSERT_TRUE(QTest::qWaitFor(synced, 20000))
        << "no synced view with the write; snapshots: " << heard.snapshots.size()
        << (heard.snapshots.isEmpty() ? "" : ", the last holds: ")
        << (heard.snapshots.isEmpty() ? QString() : ids(heard.snapshots.last()).join(", ")).toStdString();
    // Once shown, the write never left the view.
    const auto shown = std::find_if(heard.snapshots.cbegin(), heard.snapshots.cend(),
                                    [](const QuerySnapshot &s) { return ids(s).contains("t2"); });
    for (auto it = shown; it != heard.snapshots.cend(); ++it)
        EXPECT_TRUE(ids(*it).contains("t2")) << "snapshot " << (it - heard.snapshots.cbegin()) << " left the write out";
    // The target was asked for again, from nothing.
    EXPECT_EQ(service.resumes(), QList<bool>({false, false}));
    EXPECT_TRUE(heard.errors.isEmpty());
    heard.registration.remove();
}

TEST_F(DocDbTokens, AWriteIsSentAgainWithAFreshTokenOnlyOnce)
{
    struct Case
    {
        int refusals;
        bool lands;
    };
    for (const Case &c : {Case{1, true}, Case{2, false}}) {
        SCOPED_TRACE(c.refusals);
        service.commitsToRefuse = c.refusals;
        const int before = service.tokens("Commit").size();
        Status status = QCoro::waitFor(tasks().document("t2").value().set({{"title", "Call the printer"}}));
        EXPECT_EQ(!status, c.lands) << (status ? status->description.toStdString() : "");
        EXPECT_EQ(status ? status->code : Error::Ok, c.lands ? Error::Ok : Error::Unauthenticated);
        EXPECT_EQ(service.tokens("Commit").mid(before), staleThenFresh);
        provider.expire(); // the next case starts with a stale token again
    }
}

TEST_F(DocDbTokens, AnotherMemberSigningInRestartsTheListenWithTheirToken)
{
    QList<QuerySnapshot> snapshots;
    ListenerRegistration registration = tasks().addSnapshotListener(nullptr, [&](const Result<QuerySnapshot> &r) {
        ASSERT_TRUE(r.ok()) << r.error().description.toStdString();
        snapshots.append(r.value());
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !snapshots.isEmpty(); }, 20000));
    provider.signIn("bea");
    ASSERT_TRUE(QTest::qWaitFor([&] { return service.tokens("Listen").size() == 2; }, 20000)) << "the stream was not restarted";
    EXPECT_EQ(service.tokens("Listen").last(), "Bearer bea-token");
    // The new member's view starts from nothing: no resume token of the last one.
    ASSERT_TRUE(QTest::qWaitFor([&] { return service.resumes().size() == 2; }, 20000));
    EXPECT_EQ(service.resumes(), QList<bool>({false, false}));
    // The same document in the new view is not announced again.
    QTest::qWait(500);
    EXPECT_EQ(snapshots.size(), 1);
    registration.remove();
}
