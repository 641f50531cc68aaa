#include "WatchStream.h"

#include "Datastore.h"
#include "MainThread.h"

#include <grpcpp/generic/generic_stub.h>

#include <QLoggingCategory>
#include <QPointer>

#include <algorithm>
#include <deque>
#include <mutex>
#include <vector>

namespace docdb::remote {

namespace v1 = google::firestore::v1;

// The stream's life and the server's target changes, without document contents.
Q_LOGGING_CATEGORY(lcWatch, "mirvon.docdb.watch", QtWarningMsg)

// The bidirectional Listen call. gRPC drives it on its own threads; responses
// and the end are handed to the main thread. Writes are queued because the
// callback API allows only one in flight. Responses arrive as bytes and are
// parsed here: gRPC answers a message that does not parse with a failed read
// and leaves the call open, silent from then on, so such a call is ended here
// and the stream opens again.
class ListenCall : public grpc::ClientBidiReactor<v1::ListenRequest, grpc::ByteBuffer>
{
public:
    using OnResponse = std::function<void(v1::ListenResponse)>;
    using DoneCallback = std::function<void(grpc::Status)>;

    static std::shared_ptr<ListenCall> start(const std::shared_ptr<grpc::Channel> &channel,
                                             std::shared_ptr<grpc::ClientContext> context, OnResponse onResponse,
                                             DoneCallback onDone)
    {
        auto call = std::shared_ptr<ListenCall>(new ListenCall(std::move(context), std::move(onResponse), std::move(onDone)));
        call->m_self = call; // kept alive by gRPC until OnDone
        grpc::TemplatedGenericStub<v1::ListenRequest, grpc::ByteBuffer>(channel).PrepareBidiStreamingCall(
            call->m_context.get(), "/google.firestore.v1.Firestore/Listen", {}, call.get());
        call->StartRead(&call->m_response);
        call->StartCall();
        return call;
    }

    void send(v1::ListenRequest request)
    {
        std::lock_guard lock(m_mutex);
        if (m_finished)
            return;
        m_queue.push_back(std::move(request));
        if (!m_writing) {
            m_writing = true;
            StartWrite(&m_queue.front());
        }
    }

    void cancel() { m_context->TryCancel(); }

private:
    ListenCall(std::shared_ptr<grpc::ClientContext> context, OnResponse onResponse, DoneCallback onDone)
        : m_context(std::move(context)), m_onResponse(std::move(onResponse)), m_onDone(std::move(onDone)) {}

    void OnWriteDone(bool ok) override
    {
        std::lock_guard lock(m_mutex);
        m_queue.pop_front();
        if (!ok || m_queue.empty() || m_finished) {
            m_writing = false;
            return;
        }
        StartWrite(&m_queue.front());
    }
    void OnReadDone(bool ok) override
    {
        if (!ok)
            return; // the call ended: OnDone follows
        v1::ListenResponse response;
        if (!WatchStream::readResponse(&m_response, &response)) {
            qCWarning(lcWatch) << "A message of the listen stream could not be read; the stream opens again.";
            m_context->TryCancel();
            return;
        }
        m_onResponse(std::move(response));
        StartRead(&m_response);
    }
    void OnDone(const grpc::Status &status) override
    {
        {
            std::lock_guard lock(m_mutex);
            m_finished = true;
        }
        m_onDone(status);
        m_self.reset(); // may delete this
    }

    std::shared_ptr<grpc::ClientContext> m_context;
    OnResponse m_onResponse;
    DoneCallback m_onDone;
    grpc::ByteBuffer m_response;
    std::mutex m_mutex;
    std::deque<v1::ListenRequest> m_queue;
    bool m_writing = false;
    bool m_finished = false;
    std::shared_ptr<ListenCall> m_self;
};

bool WatchStream::readResponse(grpc::ByteBuffer *bytes, v1::ListenResponse *response)
{
    // A message with every field at its default is zero bytes long. gRPC
    // hands it over as a buffer of no slices (marked compressed when the
    // stream is); one that holds no buffer at all, which gRPC's parser
    // refuses ("Couldn't initialize byte buffer reader"), is read as that
    // message too.
    if (bytes->Length() == 0) {
        response->Clear();
        bytes->Clear();
        return true;
    }
    return grpc::SerializationTraits<v1::ListenResponse>::Deserialize(bytes, response).ok();
}

WatchStream::WatchStream(std::shared_ptr<Datastore> datastore, WatchChangeAggregator::SyncedKeys syncedKeys)
    : m_datastore(std::move(datastore)), m_aggregator(std::move(syncedKeys))
{
    m_quiet.setSingleShot(true);
    connect(&m_quiet, &QTimer::timeout, this, &WatchStream::quiet);
}

WatchStream::~WatchStream()
{
    m_backoff.cancel();
    close();
}

int WatchStream::addTarget(const model::QueryShape &shape, std::string resumeToken)
{
    const int id = m_nextTargetId;
    m_nextTargetId += 2;
    m_targets.insert(id, shape);
    m_aggregator.addTarget(id, std::move(resumeToken));
    if (m_call)
        sendAdd(id);
    else if (!m_opening)
        open(false);
    return id;
}

void WatchStream::removeTarget(int targetId)
{
    if (!m_targets.remove(targetId))
        return;
    m_aggregator.removeTarget(targetId);
    if (m_call)
        sendRemove(targetId);
    if (m_targets.isEmpty()) {
        m_backoff.cancel();
        close();
    }
}

bool WatchStream::hasTarget(int targetId) const
{
    return m_targets.contains(targetId);
}

bool WatchStream::isCurrent(int targetId) const
{
    return m_aggregator.isCurrent(targetId);
}

void WatchStream::restart()
{
    m_aggregator.forgetResumeTokens();
    close();
    m_backoff.reset();
    if (!m_targets.isEmpty())
        open(false);
}

void WatchStream::close()
{
    ++m_generation; // whatever the old call still reports is ignored
    m_opening = false;
    m_aggregator.streamClosed();
    m_owed = false;
    m_quiet.stop();
    if (m_call) {
        m_call->cancel();
        m_call.reset();
    }
}

void WatchStream::open(bool forceRefresh)
{
    qCDebug(lcWatch) << "opening the listen stream" << (forceRefresh ? "with a fresh token" : "");
    m_opening = true;
    const quint64 generation = ++m_generation;
    QPointer<WatchStream> self(this);
    m_datastore->makeContext(forceRefresh, [self, generation](std::shared_ptr<grpc::ClientContext> context,
                                                              std::optional<Error> error) {
        if (!self || generation != self->m_generation)
            return;
        self->m_opening = false;
        if (error) {
            self->failAll(*error);
            return;
        }
        if (self->m_targets.isEmpty())
            return;
        // A reset brings thousands of messages at once: they wait here and
        // the main thread is woken once for all that came meanwhile, not
        // once for each.
        struct Inbox
        {
            std::mutex mutex;
            std::vector<v1::ListenResponse> responses;
        };
        auto inbox = std::make_shared<Inbox>();
        auto onResponse = [self, generation, inbox](v1::ListenResponse response) {
            {
                std::lock_guard lock(inbox->mutex);
                inbox->responses.push_back(std::move(response));
                if (inbox->responses.size() > 1)
                    return; // already posted, not yet taken
            }
            postToMain([self, generation, inbox] {
                std::vector<v1::ListenResponse> responses;
                {
                    std::lock_guard lock(inbox->mutex);
                    responses.swap(inbox->responses);
                }
                for (const v1::ListenResponse &response : responses)
                    if (self)
                        self->handle(generation, response);
            });
        };
        auto onDone = [self, generation](grpc::Status status) {
            postToMain([self, generation, status] {
                if (self)
                    self->closed(generation, status);
            });
        };
        self->m_call = ListenCall::start(self->m_datastore->channel(), context, onResponse, onDone);
        for (int id : self->m_targets.keys())
            self->sendAdd(id);
    });
}

void WatchStream::sendAdd(int targetId)
{
    m_aggregator.listening(targetId);
    const std::string &resumeToken = m_aggregator.resumeToken(targetId);
    v1::ListenRequest request;
    request.set_database(m_datastore->databaseName());
    v1::Target *proto = request.mutable_add_target();
    proto->set_target_id(targetId);
    std::string parent;
    if (std::optional<Error> error = m_datastore->serializer().encodeQuery(
            m_targets.value(targetId), proto->mutable_query()->mutable_structured_query(), &parent)) {
        const Error failure = *error;
        m_targets.remove(targetId);
        m_aggregator.removeTarget(targetId);
        if (onTargetError)
            onTargetError(targetId, failure);
        return;
    }
    proto->mutable_query()->set_parent(parent);
    if (!resumeToken.empty())
        proto->set_resume_token(resumeToken);
    qCDebug(lcWatch) << "adding target" << targetId << (resumeToken.empty() ? "" : "to resume");
    m_call->send(std::move(request));
    m_owed = true;
    heard();
}

void WatchStream::sendRemove(int targetId)
{
    v1::ListenRequest request;
    request.set_database(m_datastore->databaseName());
    request.set_remove_target(targetId);
    m_call->send(std::move(request));
}

void WatchStream::handle(quint64 generation, const v1::ListenResponse &response)
{
    if (generation != m_generation)
        return;
    m_backoff.reset();
    m_refreshedToken = false;
    std::optional<WatchChange> change = m_datastore->serializer().decodeWatchChange(response, knownDocument);
    if (!change) {
        qCDebug(lcWatch) << "a message of no kind this client uses" << response.response_type_case();
        heard();
        return;
    }
    if (const auto *target = std::get_if<WatchTargetChange>(&*change)) {
        qCDebug(lcWatch) << "target change" << int(target->state) << target->targetIds
                         << (target->readTime ? "with a read time" : "");
        if (target->state == WatchTargetChange::State::Remove) {
            if (target->causeCode != 0)
                failTargets(target->targetIds, Datastore::errorFrom(grpc::Status(grpc::StatusCode(target->causeCode),
                                                                                 target->causeMessage),
                                                                    "Listening failed"));
            m_owed = m_owed && anyTargetNotCurrent();
            heard();
            return;
        }
        m_aggregator.handle(*target);
        if (target->state != WatchTargetChange::State::NoChange)
            m_owed = true;
        // The server's view of every current target is consistent as of the read time.
        if (target->state == WatchTargetChange::State::NoChange && target->targetIds.isEmpty() && target->readTime) {
            if (onRemoteEvent)
                onRemoteEvent(m_aggregator.createRemoteEvent(*target->readTime));
            m_quietLimitMs = kQuietLimitMs;
            m_owed = anyTargetNotCurrent();
        }
    } else if (const auto *document = std::get_if<WatchDocumentChange>(&*change)) {
        m_aggregator.handle(*document);
        m_owed = true;
    } else if (const auto *filter = std::get_if<WatchExistenceFilter>(&*change)) {
        m_owed = true;
        // The server counts a different number of documents: start the target over.
        if (m_aggregator.handle(*filter) && m_call) {
            sendRemove(filter->targetId);
            sendAdd(filter->targetId);
        }
    }
    heard();
}

bool WatchStream::anyTargetNotCurrent() const
{
    return std::any_of(m_targets.keyBegin(), m_targets.keyEnd(), [this](int id) { return !m_aggregator.isCurrent(id); });
}

void WatchStream::heard()
{
    if (m_owed && m_call)
        m_quiet.start(m_quietLimitMs);
    else
        m_quiet.stop();
}

void WatchStream::quiet()
{
    if (!m_call || !m_owed || m_targets.isEmpty())
        return;
    qCWarning(lcWatch) << "The listen stream said nothing for" << m_quietLimitMs / 1000
                       << "s while a consistent point was due; it opens again.";
    m_quietLimitMs = std::min(m_quietLimitMs * 2, 120000);
    close();
    open(false);
}

void WatchStream::closed(quint64 generation, const grpc::Status &status)
{
    if (generation != m_generation)
        return;
    qCDebug(lcWatch) << "listen stream closed with status" << int(status.error_code());
    m_call.reset();
    m_aggregator.streamClosed();
    m_owed = false;
    m_quiet.stop();
    if (m_targets.isEmpty())
        return;
    switch (status.error_code()) {
    case grpc::StatusCode::UNAUTHENTICATED:
        if (!m_refreshedToken) {
            m_refreshedToken = true;
            open(true);
            return;
        }
        [[fallthrough]];
    case grpc::StatusCode::PERMISSION_DENIED:
    case grpc::StatusCode::FAILED_PRECONDITION:
    case grpc::StatusCode::INVALID_ARGUMENT:
    case grpc::StatusCode::NOT_FOUND:
    case grpc::StatusCode::UNIMPLEMENTED:
        failAll(Datastore::errorFrom(status, "Listening failed"));
        return;
    default:
        // Transient: the network, the service restarting, an idle close.
        QPointer<WatchStream> self(this);
        m_opening = true;
        m_backoff.schedule(this, [self] {
            if (self && !self->m_call)
                self->open(false);
        });
        return;
    }
}

void WatchStream::failTargets(const QList<int> &targetIds, const Error &error)
{
    for (int id : targetIds) {
        if (!m_targets.remove(id))
            continue;
        m_aggregator.removeTarget(id);
        if (onTargetError)
            onTargetError(id, error);
    }
}

void WatchStream::failAll(const Error &error)
{
    const QList<int> ids = m_targets.keys();
    close();
    failTargets(ids, error);
}

} // namespace docdb::remote
