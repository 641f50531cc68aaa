/*
 * Gives this process one gRPC channel per host and TLS choice, and runs the database's one-shot
 * calls over it. makeContext fetches a token and builds a client context carrying the bearer and
 * routing headers. unary wraps each call: it gets a context, honours a cancellation, sets the
 * deadline and hands the answer to the main thread. On UNAUTHENTICATED it repeats the call once
 * with a forced token refresh. On DEADLINE_EXCEEDED it moves the datastore to a new channel
 * through reconnect, which bumps m_connection so late reports from older connections do nothing.
 * getDocument, runQuery and commit build requests and decode answers around unary.
 */
#include "Datastore.h"

#include "../TokenProvider.h"
#include "ChannelArguments.h"
#include "MainThread.h"
#include "Utf8.h"

#include <AppConfig.h>

#include <absl/synchronization/mutex.h>

#include <QHash>
#include <QMutex>
#include <QRegularExpression>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

namespace docdb::remote {

namespace v1 = google::firestore::v1;

namespace {
// Each unary call's deadline is set this long after its context is ready; running out gives
// DEADLINE_EXCEEDED, which also moves the datastore to a new channel.
constexpr auto callTimeout = std::chrono::seconds(60);

// The channel to a host for the whole process, replaced only when a call
// finds its connection dead. A host's current channel is never released:
// gRPC 1.51 tears down its shared callback queue racily when the last
// channel goes. A replaced one goes once the calls still on it (each holds
// it) have ended.
QMutex channelsMutex;
QHash<QString, std::shared_ptr<grpc::Channel>> &channels()
{
    // Allocated and never deleted, so the map and the channels it holds are never destroyed, not
    // even at static destruction.
    static auto *all = new QHash<QString, std::shared_ptr<grpc::Channel>>();
    return *all;
}

// Every channel made, as long as anything holds it; guarded by channelsMutex.
std::vector<std::weak_ptr<grpc::Channel>> &madeChannels()
{
    // Weak pointers, so this list tracks channels without keeping any alive; like the map, it is
    // never destroyed.
    static auto *made = new std::vector<std::weak_ptr<grpc::Channel>>();
    return *made;
}

QString channelKey(const QString &host, bool tls)
{
    // The same host over plain and TLS gets two keys and so two separate channels.
    return (tls ? QStringLiteral("tls:") : QStringLiteral("plain:")) + host;
}

// With channelsMutex held.
std::shared_ptr<grpc::Channel> newChannel(const QString &host, bool tls)
{
    // The system's abseil is built with its debug checks, so every lock gRPC
    // takes is entered in a graph of lock order to find deadlocks: about a
    // twentieth of a listen stream's CPU while it takes thousands of
    // messages. A check for abseil's and gRPC's own developers, off before
    // the first channel.
    static const bool unchecked = [] {
        // Runs once, the first time a channel is made, through the static initializer of
        // unchecked.
        absl::SetMutexDeadlockDetectionMode(absl::OnDeadlockCycle::kIgnore);
        return true;
    }();
    Q_UNUSED(unchecked);
    std::shared_ptr<grpc::Channel> channel =
        grpc::CreateCustomChannel(toUtf8String(host),
                                  tls ? grpc::SslCredentials(grpc::SslCredentialsOptions())
                                      : grpc::InsecureChannelCredentials(),
                                  channelArguments());
    // Expired entries are pruned on each new channel, so the list holds at most the live channels
    // plus the new one.
    std::erase_if(madeChannels(), [](const std::weak_ptr<grpc::Channel> &made) { return made.expired(); });
    madeChannels().push_back(channel);
    return channel;
}

std::shared_ptr<grpc::Channel> sharedChannel(const QString &host, bool tls)
{
    QMutexLocker lock(&channelsMutex);
    // operator[] inserts an empty pointer for an unseen key, so the first datastore for a key
    // creates the channel and later ones reuse it.
    std::shared_ptr<grpc::Channel> &channel = channels()[channelKey(host, tls)];
    if (!channel)
        channel = newChannel(host, tls);
    return channel;
}

// The host's channel in place of dead.
std::shared_ptr<grpc::Channel> replacedChannel(const QString &host, bool tls, const std::shared_ptr<grpc::Channel> &dead)
{
    QMutexLocker lock(&channelsMutex);
    std::shared_ptr<grpc::Channel> &channel = channels()[channelKey(host, tls)];
    // If another datastore already replaced the same dead channel, this one joins that replacement
    // instead of making another. Two datastores reporting one dead channel therefore share a
    // single new one.
    if (!channel || channel == dead)
        channel = newChannel(host, tls);
    return channel;
}
}

int Datastore::channelsInUse()
{
    QMutexLocker lock(&channelsMutex);
    // Counts the map's current channels plus any replaced ones still held by a stub or an
    // unfinished call.
    return int(std::count_if(madeChannels().cbegin(), madeChannels().cend(),
                             [](const std::weak_ptr<grpc::Channel> &made) { return !made.expired(); }));
}

std::shared_ptr<Datastore> Datastore::create(const AppConfig &config)
{
    // The constructor is private and the object is always shared, because makeContext and unary
    // rely on shared_from_this.
    return std::shared_ptr<Datastore>(new Datastore(config));
}

Datastore::Datastore(const AppConfig &config)
    : m_projectId(config.projectId),
      m_databaseName("projects/" + toUtf8String(config.projectId) + "/databases/(default)"),
      m_serializer(fromUtf8String(m_databaseName) + QStringLiteral("/documents"))
{
    // An empty project id, or one that checkSegment objects to, sets m_unusable and makes no
    // channel or stub. Every later makeContext then answers with that error.
    if (config.projectId.isEmpty() || model::ResourcePath::checkSegment(config.projectId)) {
        m_unusable = Error{Error::FailedPrecondition, QStringLiteral("No database project is configured.")};
        return;
    }
    // Plaintext only towards an emulator on a loopback address; everything
    // else goes over TLS with the system's verified roots.
    if (config.usesFirestoreEmulator()) {
        m_host = config.firestoreEmulatorHost;
        m_tls = false;
    } else if (!config.firestoreHost.isEmpty()) {
        m_host = config.firestoreHost;
        m_tls = true;
    } else {
        m_unusable = Error{Error::FailedPrecondition, QStringLiteral("No database host is configured.")};
        return;
    }
    // Shared with every other datastore using the same host and TLS choice.
    m_channel = sharedChannel(m_host, m_tls);
    m_stub = v1::Firestore::NewStub(m_channel);
}

Datastore::~Datastore() = default;

void Datastore::reconnect(quint64 from)
{
    // A report from a call started on an older connection is ignored, so a burst of timeouts on
    // one connection causes only one move.
    if (m_unusable || from != m_connection)
        return;
    ++m_connection;
    m_channel = replacedChannel(m_host, m_tls, m_channel);
    m_stub = v1::Firestore::NewStub(m_channel);
    // The list is copied before pruning and calling, so a mover that registers another through
    // onNewConnection does not disturb the loop. Entries whose QObject has been destroyed are
    // dropped and never called.
    const auto movers = m_movers;
    m_movers.removeIf([](const auto &mover) { return !mover.first; });
    for (const auto &[context, moved] : movers)
        if (context)
            moved();
}

void Datastore::onNewConnection(QObject *context, std::function<void()> moved)
{
    m_movers.append({QPointer<QObject>(context), std::move(moved)});
}

Error Datastore::errorFrom(const grpc::Status &status, const char *what)
{
    QString message = QString::fromStdString(status.error_message());
    // The service does not echo credentials, but make sure of it.
    static const QRegularExpression bearer(QStringLiteral("(?i)bearer\\s+\\S+"));
    // Case-insensitive match, so "Bearer abc.def" becomes "bearer <hidden>".
    message.replace(bearer, QStringLiteral("bearer <hidden>"));
    // A 600-character message becomes its first 500 characters followed by an ellipsis.
    if (message.size() > 500)
        message = message.left(500) + QStringLiteral("…");
    QString description = QString::fromUtf8(what);
    if (!message.isEmpty())
        description += QStringLiteral(": ") + message;
    // The gRPC status code is carried over by its number.
    return Error{Error::Code(status.error_code()), description};
}

void Datastore::makeContext(bool forceRefresh, ContextReady ready, std::optional<QString> member)
{
    if (m_unusable) {
        // Even this failure is answered through postToMain rather than calling ready directly.
        postToMain([ready, error = *m_unusable] { ready(nullptr, error); });
        return;
    }
    // finish passes the provider's answer on to the main thread, and holds self so the datastore
    // outlives a slow provider.
    auto finish = [this, self = shared_from_this(), ready, member](std::optional<TokenProvider::Token> token,
                                                                   std::optional<Error> error) {
        postToMain([this, self, ready, token, error, member] {
            if (error) {
                ready(nullptr, Error{error->code, QStringLiteral("No sign-in token: ") + error->description});
                return;
            }
            // With no token, the user id compares as an empty string. So a commit for member "u1"
            // fails as Cancelled, and is never sent, both when "u2" is signed in and when nobody
            // is.
            if (member && (token ? token->userId : QString()) != *member) {
                ready(nullptr, Error{Error::Cancelled, QStringLiteral("Another member is signed in.")});
                return;
            }
            auto context = std::make_shared<grpc::ClientContext>();
            // An empty or missing token means no authorization header at all.
            if (token && !token->idToken.isEmpty())
                context->AddMetadata("authorization", "Bearer " + toUtf8String(token->idToken));
            context->AddMetadata("google-cloud-resource-prefix", m_databaseName);
            context->AddMetadata("x-goog-request-params", "database=" + m_databaseName);
            ready(context, std::nullopt);
        });
    };
    TokenProvider *provider = registeredTokenProvider();
    if (!provider) {
        finish(std::nullopt, std::nullopt);
        return;
    }
    provider->getToken(forceRefresh, finish);
}

void Datastore::unary(std::function<void(grpc::ClientContext *, std::function<void(grpc::Status)>)> call,
                      std::function<void(grpc::Status)> done, std::optional<QString> member,
                      std::shared_ptr<CallCancellation> cancellation, bool retried)
{
    // forceRefresh is the retried flag, so only the second attempt after UNAUTHENTICATED asks for
    // a fresh token.
    makeContext(retried, [this, self = shared_from_this(), call, done, member, cancellation, retried](
                             std::shared_ptr<grpc::ClientContext> context, std::optional<Error> error) {
        if (error) {
            // A context error reaches done as a gRPC status with the same numeric code; for
            // example, another member being signed in arrives as CANCELLED.
            done(grpc::Status(grpc::StatusCode(error->code), toUtf8String(error->description)));
            return;
        }
        if (cancellation) {
            // A cancel that arrived while the token was being fetched stops the call before
            // anything is sent.
            if (cancellation->isCancelled()) {
                done(grpc::Status(grpc::StatusCode::CANCELLED, "Cancelled before it was sent."));
                return;
            }
            cancellation->attach(context);
        }
        context->set_deadline(std::chrono::system_clock::now() + callTimeout);
        // The context goes with the answer to the main thread, so it is never
        // released on a gRPC thread after the call's own cleanup.
        grpc::ClientContext *raw = context.get();
        // Captured now, so a timeout reports the connection this call ran on, not one the
        // datastore has moved to since.
        const quint64 connection = m_connection;
        // The call goes on the current stub, which it holds (and with it the
        // channel) until it has ended, however often the channel is replaced
        // meanwhile.
        std::shared_ptr<v1::Firestore::Stub> stub = m_stub;
        // The completion captures the shared context and stub, so both stay alive until the answer
        // has been handled on the main thread.
        call(raw, [this, self, context, stub, call, done, member, cancellation, retried,
                   connection](grpc::Status status) mutable {
            postToMain([this, self, context = std::move(context), stub = std::move(stub), call, done, member,
                        cancellation, retried, status, connection] {
                // The retry reruns call itself with retried set, so a second UNAUTHENTICATED goes
                // to done.
                if (status.error_code() == grpc::StatusCode::UNAUTHENTICATED && !retried) {
                    unary(call, done, member, cancellation, true);
                    return;
                }
                // A call that ran out of time on a connection gRPC takes as
                // up is likely to do so again there: what follows goes on a
                // new one.
                if (status.error_code() == grpc::StatusCode::DEADLINE_EXCEEDED)
                    reconnect(connection);
                done(status);
            });
        });
    }, member);
}

void Datastore::getDocument(const QString &path, std::function<void(Result<DocumentSnapshot>)> done)
{
    auto request = std::make_shared<v1::GetDocumentRequest>();
    request->set_name(m_serializer.documentName(path));
    auto response = std::make_shared<v1::Document>();
    unary(
        [this, request, response](grpc::ClientContext *context, std::function<void(grpc::Status)> finished) {
            // The same response object is reused when the call is retried, so leftovers from the
            // first attempt are cleared.
            response->Clear();
            m_stub->async()->GetDocument(context, request.get(), response.get(), std::move(finished));
        },
        [this, path, response, done](grpc::Status status) {
            // A missing document counts as a success: a snapshot with only path and id. For
            // example, "rooms/a/msgs/m1" gives id "m1".
            if (status.error_code() == grpc::StatusCode::NOT_FOUND) {
                DocumentSnapshot missing;
                missing.path = path;
                missing.id = path.section(QLatin1Char('/'), -1);
                done(missing);
            } else if (!status.ok()) {
                done(errorFrom(status, "Reading a document failed"));
            } else {
                done(m_serializer.decodeDocument(*response));
            }
        });
}

namespace {
// Collects the documents of one RunQuery stream.
class QueryReader : public grpc::ClientReadReactor<v1::RunQueryResponse>
{
public:
    // m_serializer refers to the datastore's serializer; the datastore stays alive because unary's
    // completion holds self until m_done has run.
    QueryReader(std::shared_ptr<grpc::ClientContext> context, const Serializer &serializer,
                std::function<void(grpc::Status, QList<DocumentSnapshot>)> done)
        : m_context(std::move(context)), m_serializer(serializer), m_done(std::move(done))
    {
    }
    void start(v1::Firestore::Stub *stub, const v1::RunQueryRequest &request)
    {
        stub->async()->RunQuery(m_context.get(), &request, this);
        // The first read is queued before StartCall, so the first message has a buffer to land in.
        StartRead(&m_response);
        StartCall();
    }
    void OnReadDone(bool ok) override
    {
        // false means the stream has ended or failed; OnDone follows with the status.
        if (!ok)
            return;
        // Responses without a document are skipped.
        if (m_response.has_document())
            m_documents.append(m_serializer.decodeDocument(m_response.document()));
        m_response.Clear();
        StartRead(&m_response);
    }
    void OnDone(const grpc::Status &status) override
    {
        // The documents gathered so far are passed on even on failure; runQuery's done discards
        // them in that case.
        m_done(status, std::move(m_documents));
        // m_done runs first; after this nothing may touch the reader.
        delete this;
    }

private:
    std::shared_ptr<grpc::ClientContext> m_context;
    const Serializer &m_serializer;
    std::function<void(grpc::Status, QList<DocumentSnapshot>)> m_done;
    v1::RunQueryResponse m_response;
    QList<DocumentSnapshot> m_documents;
};
}

void Datastore::runQuery(const model::QueryShape &shape, std::function<void(Result<QList<DocumentSnapshot>>)> done)
{
    auto request = std::make_shared<v1::RunQueryRequest>();
    std::string parent;
    if (std::optional<Error> error = m_serializer.encodeQuery(shape, request->mutable_structured_query(), &parent)) {
        // An unencodable query fails on the main thread without being sent.
        postToMain([done, error = *error] { done(error); });
        return;
    }
    request->set_parent(parent);
    // Shared by the call and done lambdas; a retried query overwrites the first attempt's
    // documents.
    auto documents = std::make_shared<QList<DocumentSnapshot>>();
    unary(
        [this, request, documents](grpc::ClientContext *context, std::function<void(grpc::Status)> finished) {
            // The reader owns a non-owning view of the context kept alive by unary().
            std::shared_ptr<grpc::ClientContext> borrowed(context, [](grpc::ClientContext *) {});
            // The no-op deleter leaves the context's lifetime to unary; the reader never frees it.
            auto *reader = new QueryReader(borrowed, m_serializer, [documents, finished](grpc::Status status, QList<DocumentSnapshot> found) {
                *documents = std::move(found);
                finished(status);
            });
            reader->start(m_stub.get(), *request);
        },
        [documents, done](grpc::Status status) {
            if (!status.ok())
                done(errorFrom(status, "A query failed"));
            else
                done(std::move(*documents));
        });
}

std::shared_ptr<CallCancellation> Datastore::commit(const QList<model::Mutation> &mutations, const QString &userId,
                                                    std::function<void(Result<Timestamp>)> done)
{
    // Made before encoding, so the caller gets a cancellation even when nothing is sent.
    auto cancellation = std::make_shared<CallCancellation>();
    auto request = std::make_shared<v1::CommitRequest>();
    request->set_database(m_databaseName);
    for (const model::Mutation &mutation : mutations) {
        Result<v1::Write> write = m_serializer.encodeMutation(mutation);
        // The first mutation that fails to encode fails the whole batch on the main thread, and
        // nothing is sent.
        if (!write.ok()) {
            postToMain([done, error = write.error()] { done(error); });
            return cancellation;
        }
        *request->add_writes() = std::move(write.value());
    }
    auto response = std::make_shared<v1::CommitResponse>();
    unary(
        [this, request, response](grpc::ClientContext *context, std::function<void(grpc::Status)> finished) {
            m_stub->async()->Commit(context, request.get(), response.get(), std::move(finished));
        },
        [done, response](grpc::Status status) {
            if (!status.ok())
                done(errorFrom(status, "A write failed"));
            else
                done(Serializer::decodeTimestamp(response->commit_time()));
        },
        userId, cancellation);
    // userId went to unary as the member, so the commit leaves only under that member's token.
    return cancellation;
}

} // namespace docdb::remote
