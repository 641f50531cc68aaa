#include "WatchStream.h"

#include "Datastore.h"
#include "MainThread.h"

#include <QLoggingCategory>
#include <QPointer>

#include <deque>
#include <mutex>

namespace docdb::remote {

namespace v1 = google::firestore::v1;

// The stream's life and the server's target changes, without document contents.
Q_LOGGING_CATEGORY(lcWatch, "mirvon.docdb.watch", QtWarningMsg)

// The bidirectional Listen call. gRPC drives it on its own threads; responses
// and the end are handed to the main thread. Writes are queued because the
// callback API allows only one in flight.
class ListenCall : public grpc::ClientBidiReactor<v1::ListenRequest, v1::ListenResponse>
{
public:
    using OnResponse = std::function<void(v1::ListenResponse)>;
    using DoneCallback = std::function<void(grpc::Status)>;

    static std::shared_ptr<ListenCall> start(v1::Firestore::Stub *stub, std::shared_ptr<grpc::ClientContext> context,
                                             OnResponse onResponse, DoneCallback onDone)
    {
        auto call = std::shared_ptr<ListenCall>(new ListenCall(std::move(context), std::move(onResponse), std::move(onDone)));
        call->m_self = call; // kept alive by gRPC until OnDone
        stub->async()->Listen(call->m_context.get(), call.get());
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
            return;
        m_onResponse(std::move(m_response));
        m_response = v1::ListenResponse();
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
    v1::ListenResponse m_response;
    std::mutex m_mutex;
    std::deque<v1::ListenRequest> m_queue;
    bool m_writing = false;
    bool m_finished = false;
    std::shared_ptr<ListenCall> m_self;
};

WatchStream::WatchStream(std::shared_ptr<Datastore> datastore) : m_datastore(std::move(datastore)) {}

WatchStream::~WatchStream()
{
    m_backoff.cancel();
    close();
}

int WatchStream::addTarget(const model::QueryShape &shape)
{
    const int id = m_nextTargetId;
    m_nextTargetId += 2;
    Target target;
    target.shape = shape;
    m_targets.insert(id, target);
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
    if (m_call) {
        v1::ListenRequest request;
        request.set_database(m_datastore->databaseName());
        request.set_remove_target(targetId);
        m_call->send(std::move(request));
    }
    if (m_targets.isEmpty()) {
        m_backoff.cancel();
        close();
    }
}

const WatchStream::Target *WatchStream::target(int targetId) const
{
    auto it = m_targets.constFind(targetId);
    return it == m_targets.constEnd() ? nullptr : &it.value();
}

void WatchStream::restart()
{
    for (Target &target : m_targets) {
        target.resumeToken.clear();
        target.current = false;
    }
    close();
    m_backoff.reset();
    if (!m_targets.isEmpty())
        open(false);
}

void WatchStream::close()
{
    ++m_generation; // whatever the old call still reports is ignored
    m_opening = false;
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
        auto onResponse = [self, generation](v1::ListenResponse response) {
            auto shared = std::make_shared<v1::ListenResponse>(std::move(response));
            postToMain([self, generation, shared] {
                if (self)
                    self->handle(generation, *shared);
            });
        };
        auto onDone = [self, generation](grpc::Status status) {
            postToMain([self, generation, status] {
                if (self)
                    self->closed(generation, status);
            });
        };
        self->m_call = ListenCall::start(self->m_datastore->stub(), context, onResponse, onDone);
        for (auto it = self->m_targets.begin(); it != self->m_targets.end(); ++it)
            self->sendAdd(it.key());
    });
}

void WatchStream::sendAdd(int targetId)
{
    Target &target = m_targets[targetId];
    target.current = false;
    // Without a resume token the server sends the whole result again; what
    // is kept would hide documents that left meanwhile. The last consistent
    // view stays, so listeners see only the difference.
    if (target.resumeToken.empty())
        target.documents.clear();
    v1::ListenRequest request;
    request.set_database(m_datastore->databaseName());
    v1::Target *proto = request.mutable_add_target();
    proto->set_target_id(targetId);
    std::string parent;
    if (std::optional<Error> error = m_datastore->structuredQuery(target.shape, proto->mutable_query()->mutable_structured_query(), &parent)) {
        const Error failure = *error;
        m_targets.remove(targetId);
        if (onTargetError)
            onTargetError(targetId, failure);
        return;
    }
    proto->mutable_query()->set_parent(parent);
    if (!target.resumeToken.empty())
        proto->set_resume_token(target.resumeToken);
    qCDebug(lcWatch) << "adding target" << targetId << (target.resumeToken.empty() ? "" : "to resume");
    m_call->send(std::move(request));
}

void WatchStream::handle(quint64 generation, const v1::ListenResponse &response)
{
    if (generation != m_generation)
        return;
    m_backoff.reset();
    m_refreshedToken = false;
    const model::ValueProto &values = m_datastore->values();
    auto forTargets = [this](const google::protobuf::RepeatedField<int32_t> &ids, auto &&apply) {
        for (int32_t id : ids) {
            auto it = m_targets.find(id);
            if (it != m_targets.end())
                apply(it.value());
        }
    };

    switch (response.response_type_case()) {
    case v1::ListenResponse::kTargetChange: {
        const v1::TargetChange &change = response.target_change();
        qCDebug(lcWatch) << "target change" << v1::TargetChange::TargetChangeType_Name(change.target_change_type()).c_str()
                         << QList<int32_t>(change.target_ids().begin(), change.target_ids().end())
                         << (change.has_read_time() ? "with a read time" : "");
        if (change.target_change_type() == v1::TargetChange::REMOVE) {
            if (change.has_cause() && change.cause().code() != 0) {
                const Error error = Datastore::errorFrom(grpc::Status(grpc::StatusCode(change.cause().code()), change.cause().message()),
                                                         "Listening failed");
                for (int32_t id : change.target_ids()) {
                    if (m_targets.remove(id) && onTargetError)
                        onTargetError(id, error);
                }
            }
            break;
        }
        // Resume tokens: for the named targets, or all when none is named.
        if (!change.resume_token().empty()) {
            if (change.target_ids().empty()) {
                for (Target &target : m_targets)
                    if (target.current)
                        target.resumeToken = change.resume_token();
            } else {
                forTargets(change.target_ids(), [&](Target &target) { target.resumeToken = change.resume_token(); });
            }
        }
        if (change.target_change_type() == v1::TargetChange::CURRENT)
            forTargets(change.target_ids(), [](Target &target) { target.current = true; });
        else if (change.target_change_type() == v1::TargetChange::RESET)
            forTargets(change.target_ids(), [](Target &target) {
                target.documents.clear();
                target.current = false;
            });
        else if (change.target_change_type() == v1::TargetChange::NO_CHANGE && change.target_ids().empty()
                 && change.has_read_time()) {
            for (Target &target : m_targets)
                if (target.current) {
                    target.consistent = true;
                    target.consistentDocuments = target.documents;
                }
            if (onConsistent)
                onConsistent(Timestamp{change.read_time().seconds(), change.read_time().nanos()});
        }
        break;
    }
    case v1::ListenResponse::kDocumentChange: {
        const v1::DocumentChange &change = response.document_change();
        const DocumentSnapshot snapshot = values.snapshotFromProto(change.document());
        forTargets(change.target_ids(), [&](Target &target) { target.documents.insert(snapshot.path, snapshot); });
        forTargets(change.removed_target_ids(), [&](Target &target) { target.documents.remove(snapshot.path); });
        break;
    }
    case v1::ListenResponse::kDocumentDelete: {
        const QString path = values.pathFromName(response.document_delete().document());
        forTargets(response.document_delete().removed_target_ids(), [&](Target &target) { target.documents.remove(path); });
        break;
    }
    case v1::ListenResponse::kDocumentRemove: {
        const QString path = values.pathFromName(response.document_remove().document());
        forTargets(response.document_remove().removed_target_ids(), [&](Target &target) { target.documents.remove(path); });
        break;
    }
    case v1::ListenResponse::kFilter: {
        // The server counts a different number of documents: start the target over.
        auto it = m_targets.find(response.filter().target_id());
        if (it != m_targets.end() && response.filter().count() != it->documents.size() && m_call) {
            it->resumeToken.clear();
            v1::ListenRequest remove;
            remove.set_database(m_datastore->databaseName());
            remove.set_remove_target(it.key());
            m_call->send(std::move(remove));
            it->documents.clear();
            sendAdd(it.key());
        }
        break;
    }
    default:
        break;
    }
}

void WatchStream::closed(quint64 generation, const grpc::Status &status)
{
    if (generation != m_generation)
        return;
    qCDebug(lcWatch) << "listen stream closed with status" << int(status.error_code());
    m_call.reset();
    if (m_targets.isEmpty())
        return;
    for (Target &target : m_targets)
        target.current = false;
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

void WatchStream::failAll(const Error &error)
{
    const QList<int> ids = m_targets.keys();
    m_targets.clear();
    close();
    for (int id : ids)
        if (onTargetError)
            onTargetError(id, error);
}

} // namespace docdb::remote
