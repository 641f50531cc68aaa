#include "WatchStream.h"

#include "Datastore.h"
#include "MainThread.h"

#include <grpcpp/alarm.h>
#include <grpcpp/generic/generic_stub.h>

#include <QLoggingCategory>
#include <QPointer>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace docdb::remote {

namespace v1 = google::firestore::v1;

// The stream's life and the server's target changes, without document contents.
Q_LOGGING_CATEGORY(lcWatch, "mirvon.docdb.watch", QtWarningMsg)

// The bidirectional Listen call, driven on a thread of its own that waits
// on the call's completion queue: the thread that polls the connection also
// takes each message, without handing it to another thread. Responses and
// the end are handed to the main thread. Writes are queued because only one
// may be in flight. Responses are handed on as their bytes, unparsed: most
// messages of a reset are read there without parsing (ResentDocuments), and
// the rest are parsed there. A message that does not parse ends the call and
// the stream opens again.
class ListenCall : public std::enable_shared_from_this<ListenCall>
{
public:
    // True when the message was left waiting: onLate is called soon after,
    // unless another message came meanwhile.
    using OnResponse = std::function<bool(grpc::Slice)>;
    using DoneCallback = std::function<void(grpc::Status)>;

    static std::shared_ptr<ListenCall> start(const std::shared_ptr<grpc::Channel> &channel,
                                             std::shared_ptr<grpc::ClientContext> context, OnResponse onResponse,
                                             std::function<void()> onLate, DoneCallback onDone)
    {
        auto call = std::shared_ptr<ListenCall>(
            new ListenCall(channel, std::move(context), std::move(onResponse), std::move(onLate), std::move(onDone)));
        call->m_stream = grpc::TemplatedGenericStub<v1::ListenRequest, grpc::ByteBuffer>(channel).PrepareCall(
            call->m_context.get(), "/google.firestore.v1.Firestore/Listen", &call->m_completions);
        call->m_stream->StartCall(tag(Op::Start));
        // The thread keeps the call until its end has been reported.
        std::thread([call] { call->run(); }).detach();
        return call;
    }

    void send(v1::ListenRequest request)
    {
        std::lock_guard lock(m_mutex);
        if (m_finished)
            return;
        m_queue.push_back(std::move(request));
        writeNext();
    }

    void cancel() { m_context->TryCancel(); }

    // A document change, delete or remove: the first field of its
    // ListenResponse (document_change 3, document_delete 4, document_remove 6).
    static bool isGathered(const grpc::Slice &message)
    {
        if (message.size() == 0)
            return false;
        const uint8_t tag = *message.begin();
        return tag == (3 << 3 | 2) || tag == (4 << 3 | 2) || tag == (6 << 3 | 2);
    }

private:
    enum class Op : std::uintptr_t { Start = 1, Read, Write, Finish, Late };
    static void *tag(Op op) { return reinterpret_cast<void *>(op); }

    ListenCall(std::shared_ptr<grpc::Channel> channel, std::shared_ptr<grpc::ClientContext> context,
               OnResponse onResponse, std::function<void()> onLate, DoneCallback onDone)
        : m_channel(std::move(channel)), m_context(std::move(context)), m_onResponse(std::move(onResponse)), m_onLate(std::move(onLate)),
          m_onDone(std::move(onDone)) {}

    // With m_mutex held.
    void writeNext()
    {
        if (!m_started || m_writing || m_finishing || m_queue.empty())
            return;
        m_writing = true;
        m_stream->Write(m_queue.front(), tag(Op::Write));
    }

    void finish()
    {
        std::lock_guard lock(m_mutex);
        if (m_finishing)
            return;
        m_finishing = true;
        m_stream->Finish(&m_status, tag(Op::Finish));
    }

    void run()
    {
        void *done = nullptr;
        bool ok = false;
        while (m_completions.Next(&done, &ok)) {
            switch (Op(reinterpret_cast<std::uintptr_t>(done))) {
            case Op::Start:
                if (!ok) {
                    finish();
                    break;
                }
                read();
                {
                    std::lock_guard lock(m_mutex);
                    m_started = true;
                    writeNext();
                }
                break;
            case Op::Read: {
                const bool waited = std::chrono::steady_clock::now() - m_readStarted > kWaited;
                if (!ok || !deliver()) {
                    finish(); // the call ended, or its message cannot be had
                    break;
                }
                // gRPC opens the stream's window again, with a write to the
                // socket, each time a read waits for data; a reader that
                // keeps up with a reset of thousands of documents waits
                // after nearly every segment, and wakes for each. After a
                // document that had to be waited for, what else comes is
                // let gather for a moment and then read in one go. The
                // channel's stream window (kStreamWindow) lets the server go
                // on sending meanwhile.
                if (waited && m_lastGathered)
                    std::this_thread::sleep_for(kGather);
                read();
                break;
            }
            case Op::Write: {
                std::lock_guard lock(m_mutex);
                m_writing = false;
                m_queue.pop_front();
                if (ok)
                    writeNext();
                break;
            }
            case Op::Finish: {
                {
                    std::lock_guard lock(m_mutex);
                    m_finished = true;
                }
                m_late.Cancel();
                m_onDone(m_status);
                m_completions.Shutdown(); // Next drains what is left, then ends
                break;
            }
            case Op::Late:
                m_latePending = false;
                if (ok)
                    m_onLate();
                break;
            }
        }
    }

    void read()
    {
        m_readStarted = std::chrono::steady_clock::now();
        m_stream->Read(&m_response, tag(Op::Read));
    }

    bool deliver()
    {
        // One slice holds the message as gRPC received it, without a copy.
        grpc::Slice message;
        if (m_response.Length() > 0 && !m_response.TrySingleSlice(&message).ok()
            && !m_response.DumpToSingleSlice(&message).ok()) {
            qCWarning(lcWatch) << "A message of the listen stream could not be read; the stream opens again.";
            m_context->TryCancel();
            return false;
        }
        m_response.Clear();
        m_lastGathered = isGathered(message);
        if (m_onResponse(std::move(message)) && !m_latePending) {
            // What waits is handed on within a few milliseconds even when
            // nothing follows it (a message that turns out unreadable).
            m_latePending = true;
            m_late.Set(&m_completions, std::chrono::system_clock::now() + std::chrono::milliseconds(3), tag(Op::Late));
        }
        return true;
    }

    // Held until the call is gone: the stream does not keep its channel.
    std::shared_ptr<grpc::Channel> m_channel;
    std::shared_ptr<grpc::ClientContext> m_context;
    OnResponse m_onResponse;
    std::function<void()> m_onLate;
    DoneCallback m_onDone;
    grpc::CompletionQueue m_completions;
    grpc::Alarm m_late;
    bool m_latePending = false; // only the queue's thread reads it
    // A read that took longer had to wait for data; one that found its
    // message buffered takes a few microseconds.
    static constexpr auto kWaited = std::chrono::microseconds(100);
    static constexpr auto kGather = std::chrono::milliseconds(2);
    // Only the queue's thread uses these.
    std::chrono::steady_clock::time_point m_readStarted;
    bool m_lastGathered = false;
    std::unique_ptr<grpc::ClientAsyncReaderWriter<v1::ListenRequest, grpc::ByteBuffer>> m_stream;
    grpc::ByteBuffer m_response;
    grpc::Status m_status;
    std::mutex m_mutex;
    std::deque<v1::ListenRequest> m_queue;
    bool m_started = false;
    bool m_writing = false;
    bool m_finishing = false;
    bool m_finished = false;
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
    m_datastore->onNewConnection(this, [this] { moved(); });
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
        m_resent.clear();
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

void WatchStream::listenAgain(int targetId)
{
    if (!m_targets.contains(targetId))
        return;
    qCDebug(lcWatch) << "listening to target" << targetId << "again from the start";
    m_aggregator.startOver(targetId);
    askAgain(targetId);
}

void WatchStream::askAgain(int targetId)
{
    // Without a call the target is asked for when the stream opens again.
    if (!m_call)
        return;
    sendRemove(targetId);
    sendAdd(targetId);
}

void WatchStream::restart()
{
    m_aggregator.forgetResumeTokens();
    m_resent.clear(); // another member's documents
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
        // the main thread is woken once for many, not once for each. A
        // document message is only gathered until a target change makes a
        // consistent point, so documents wait for the next message of
        // another kind, a full inbox, a few milliseconds or the call's end;
        // any other message wakes the main thread at once.
        struct Inbox
        {
            std::mutex mutex;
            std::vector<grpc::Slice> responses;
            bool posted = false;
        };
        auto inbox = std::make_shared<Inbox>();
        auto deliver = [self, generation, inbox] {
            postToMain([self, generation, inbox] {
                std::vector<grpc::Slice> responses;
                {
                    std::lock_guard lock(inbox->mutex);
                    responses.swap(inbox->responses);
                    inbox->posted = false;
                }
                for (const grpc::Slice &response : responses)
                    if (self)
                        self->handle(generation, response);
                // Documents taken as held copies say nothing one by one: the
                // batch as a whole is the stream being heard.
                if (self && generation == self->m_generation)
                    self->heard();
            });
        };
        auto onResponse = [inbox, deliver](grpc::Slice response) {
            constexpr size_t kFullInbox = 1024;
            const bool gathered = ListenCall::isGathered(response);
            {
                std::lock_guard lock(inbox->mutex);
                inbox->responses.push_back(std::move(response));
                if (inbox->posted)
                    return false; // posted and not yet taken
                if (gathered && inbox->responses.size() < kFullInbox)
                    return true; // may wait
                inbox->posted = true;
            }
            deliver();
            return false;
        };
        auto onLate = [inbox, deliver] {
            {
                std::lock_guard lock(inbox->mutex);
                if (inbox->posted || inbox->responses.empty())
                    return;
                inbox->posted = true;
            }
            deliver();
        };
        auto onDone = [self, generation, inbox, deliver](grpc::Status status) {
            {
                std::lock_guard lock(inbox->mutex);
                if (!inbox->posted && !inbox->responses.empty()) {
                    inbox->posted = true;
                    deliver(); // ahead of the end, as they came
                }
            }
            postToMain([self, generation, status] {
                if (self)
                    self->closed(generation, status);
            });
        };
        self->m_callConnection = self->m_datastore->connection();
        self->m_call = ListenCall::start(self->m_datastore->channel(), context, onResponse, onLate, onDone);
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

void WatchStream::handle(quint64 generation, const grpc::Slice &message)
{
    if (generation != m_generation || generation == m_unreadable)
        return;
    m_backoff.reset();
    m_refreshedToken = false;
    const QByteArrayView bytes(reinterpret_cast<const char *>(message.begin()), qsizetype(message.size()));
    const std::optional<ResentDocuments::Scan> scan = ResentDocuments::scan(bytes);
    if (scan)
        if (const DocumentSnapshot *held = m_resent.match(*scan)) {
            m_aggregator.handleResent(*held, scan->targetIds, scan->removedTargetIds);
            m_owed = true;
            return;
        }
    v1::ListenResponse response;
    grpc::ByteBuffer buffer(&message, 1);
    if (!readResponse(&buffer, &response)) {
        qCWarning(lcWatch) << "A message of the listen stream could not be read; the stream opens again.";
        m_unreadable = generation; // what the call still brings is dropped
        if (m_call)
            m_call->cancel();
        return;
    }
    handle(response, scan ? &*scan : nullptr);
}

void WatchStream::handle(const v1::ListenResponse &response, const ResentDocuments::Scan *scan)
{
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
            if (onRemoteEvent) {
                m_resent.consistentPoint();
                onRemoteEvent(m_aggregator.createRemoteEvent(*target->readTime));
            }
            m_quietLimitMs = kQuietLimitMs;
            m_owed = anyTargetNotCurrent();
        }
    } else if (const auto *document = std::get_if<WatchDocumentChange>(&*change)) {
        if (scan && document->document)
            m_resent.remember(*scan, *document->document);
        m_aggregator.handle(*document);
        m_owed = true;
    } else if (const auto *filter = std::get_if<WatchExistenceFilter>(&*change)) {
        m_owed = true;
        // The server counts a different number of documents: start the target over.
        if (m_aggregator.handle(*filter))
            askAgain(filter->targetId);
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
                       << "s while a consistent point was due; it opens again on a new connection.";
    m_quietLimitMs = std::min(m_quietLimitMs * 2, 120000);
    const quint64 before = m_datastore->connection();
    m_datastore->reconnect(m_callConnection);
    if (m_datastore->connection() != before)
        return; // moved() opened it again
    close();
    lost();
    open(false);
}

void WatchStream::moved()
{
    if (!m_call || m_callConnection == m_datastore->connection())
        return;
    qCDebug(lcWatch) << "the listen stream moves to a new connection";
    close();
    lost();
    m_backoff.cancel();
    open(false);
}

void WatchStream::lost()
{
    if (onStreamLost)
        onStreamLost();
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
        lost();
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
