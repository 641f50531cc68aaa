#include "Datastore.h"

#include "../TokenProvider.h"
#include "../model/FieldPath.h"
#include "MainThread.h"

#include <AppConfig.h>

#include <QHash>
#include <QMutex>
#include <QRegularExpression>

#include <chrono>

namespace docdb::remote {

namespace v1 = google::firestore::v1;

namespace {
constexpr auto callTimeout = std::chrono::seconds(60);

std::string utf8(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), size_t(bytes.size()));
}

// One channel per host for the whole process, never released: gRPC 1.51
// tears down its shared callback queue racily when the last channel goes, and
// the app needs the channel until it exits anyway.
std::shared_ptr<grpc::Channel> sharedChannel(const QString &host, bool tls)
{
    static QMutex mutex;
    static auto *channels = new QHash<QString, std::shared_ptr<grpc::Channel>>();
    QMutexLocker lock(&mutex);
    const QString key = (tls ? QStringLiteral("tls:") : QStringLiteral("plain:")) + host;
    std::shared_ptr<grpc::Channel> &channel = (*channels)[key];
    if (!channel) {
        // gRPC's own reconnect backoff grows to two minutes by default; a
        // returning service should be found about as soon as we retry.
        grpc::ChannelArguments arguments;
        arguments.SetInt(GRPC_ARG_INITIAL_RECONNECT_BACKOFF_MS, 1000);
        arguments.SetInt(GRPC_ARG_MAX_RECONNECT_BACKOFF_MS, 10000);
        channel = grpc::CreateCustomChannel(utf8(host),
                                            tls ? grpc::SslCredentials(grpc::SslCredentialsOptions())
                                                : grpc::InsecureChannelCredentials(),
                                            arguments);
    }
    return channel;
}
}

std::shared_ptr<Datastore> Datastore::create(const AppConfig &config)
{
    return std::shared_ptr<Datastore>(new Datastore(config));
}

Datastore::Datastore(const AppConfig &config)
    : m_projectId(config.projectId),
      m_databaseName("projects/" + utf8(config.projectId) + "/databases/(default)"),
      m_values(QString::fromStdString(m_databaseName) + QStringLiteral("/documents"))
{
    if (config.projectId.isEmpty() || model::ResourcePath::checkSegment(config.projectId)) {
        m_unusable = Error{Error::FailedPrecondition, QStringLiteral("No database project is configured.")};
        return;
    }
    // Plaintext only towards an emulator on a loopback address; everything
    // else goes over TLS with the system's verified roots.
    if (config.usesFirestoreEmulator()) {
        m_channel = sharedChannel(config.firestoreEmulatorHost, false);
    } else if (!config.firestoreHost.isEmpty()) {
        m_channel = sharedChannel(config.firestoreHost, true);
    } else {
        m_unusable = Error{Error::FailedPrecondition, QStringLiteral("No database host is configured.")};
        return;
    }
    m_stub = v1::Firestore::NewStub(m_channel);
}

Datastore::~Datastore() = default;

Error Datastore::errorFrom(const grpc::Status &status, const char *what)
{
    QString message = QString::fromStdString(status.error_message());
    // The service does not echo credentials, but make sure of it.
    static const QRegularExpression bearer(QStringLiteral("(?i)bearer\\s+\\S+"));
    message.replace(bearer, QStringLiteral("bearer <hidden>"));
    if (message.size() > 500)
        message = message.left(500) + QStringLiteral("…");
    QString description = QString::fromUtf8(what);
    if (!message.isEmpty())
        description += QStringLiteral(": ") + message;
    return Error{Error::Code(status.error_code()), description};
}

void Datastore::makeContext(bool forceRefresh, ContextReady ready)
{
    if (m_unusable) {
        postToMain([ready, error = *m_unusable] { ready(nullptr, error); });
        return;
    }
    auto finish = [this, self = shared_from_this(), ready](std::optional<TokenProvider::Token> token,
                                                           std::optional<Error> error) {
        postToMain([this, self, ready, token, error] {
            if (error) {
                ready(nullptr, Error{error->code, QStringLiteral("No sign-in token: ") + error->description});
                return;
            }
            auto context = std::make_shared<grpc::ClientContext>();
            if (token && !token->idToken.isEmpty())
                context->AddMetadata("authorization", "Bearer " + utf8(token->idToken));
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
                      std::function<void(grpc::Status)> done, bool retried)
{
    makeContext(retried, [this, self = shared_from_this(), call, done, retried](
                             std::shared_ptr<grpc::ClientContext> context, std::optional<Error> error) {
        if (error) {
            done(grpc::Status(grpc::StatusCode(error->code), utf8(error->description)));
            return;
        }
        context->set_deadline(std::chrono::system_clock::now() + callTimeout);
        // The context goes with the answer to the main thread, so it is never
        // released on a gRPC thread after the call's own cleanup.
        grpc::ClientContext *raw = context.get();
        call(raw, [this, self, context, call, done, retried](grpc::Status status) mutable {
            postToMain([this, self, context = std::move(context), call, done, retried, status] {
                if (status.error_code() == grpc::StatusCode::UNAUTHENTICATED && !retried) {
                    unary(call, done, true);
                    return;
                }
                done(status);
            });
        });
    });
}

void Datastore::getDocument(const QString &path, std::function<void(Result<DocumentSnapshot>)> done)
{
    auto request = std::make_shared<v1::GetDocumentRequest>();
    request->set_name(m_values.documentName(path));
    auto response = std::make_shared<v1::Document>();
    unary(
        [this, request, response](grpc::ClientContext *context, std::function<void(grpc::Status)> finished) {
            response->Clear();
            m_stub->async()->GetDocument(context, request.get(), response.get(), std::move(finished));
        },
        [this, path, response, done](grpc::Status status) {
            if (status.error_code() == grpc::StatusCode::NOT_FOUND) {
                DocumentSnapshot missing;
                missing.path = path;
                missing.id = path.section(QLatin1Char('/'), -1);
                done(missing);
            } else if (!status.ok()) {
                done(errorFrom(status, "Reading a document failed"));
            } else {
                done(m_values.snapshotFromProto(*response));
            }
        });
}

std::optional<Error> Datastore::structuredQuery(const model::QueryShape &shape, v1::StructuredQuery *out,
                                                std::string *parent) const
{
    const model::ResourcePath parentPath = shape.collection.parent();
    *parent = utf8(m_values.documentsRoot());
    if (!parentPath.isEmpty())
        *parent += "/" + utf8(parentPath.toString());
    out->add_from()->set_collection_id(utf8(shape.collection.lastSegment()));

    std::vector<v1::StructuredQuery::Filter> filters;
    for (const model::FieldFilter &filter : shape.filters) {
        v1::StructuredQuery::Filter proto;
        const std::string field = utf8(model::quoteFieldName(filter.field));
        // Equality with null is the service's IS_NULL test.
        if (filter.op == model::FieldFilter::Op::Equal && filter.value.isNull()) {
            proto.mutable_unary_filter()->set_op(v1::StructuredQuery::UnaryFilter::IS_NULL);
            proto.mutable_unary_filter()->mutable_field()->set_field_path(field);
        } else {
            v1::StructuredQuery::FieldFilter *fieldFilter = proto.mutable_field_filter();
            fieldFilter->mutable_field()->set_field_path(field);
            fieldFilter->set_op(filter.op == model::FieldFilter::Op::Equal
                                    ? v1::StructuredQuery::FieldFilter::EQUAL
                                    : v1::StructuredQuery::FieldFilter::GREATER_THAN_OR_EQUAL);
            if (std::optional<Error> error = m_values.toProto(filter.value, fieldFilter->mutable_value()))
                return error;
        }
        filters.push_back(std::move(proto));
    }
    if (filters.size() == 1) {
        *out->mutable_where() = std::move(filters.front());
    } else if (filters.size() > 1) {
        v1::StructuredQuery::CompositeFilter *composite = out->mutable_where()->mutable_composite_filter();
        composite->set_op(v1::StructuredQuery::CompositeFilter::AND);
        for (v1::StructuredQuery::Filter &filter : filters)
            *composite->add_filters() = std::move(filter);
    }
    for (const model::OrderBy &order : shape.orders) {
        v1::StructuredQuery::Order *proto = out->add_order_by();
        proto->mutable_field()->set_field_path(utf8(model::quoteFieldName(order.field)));
        proto->set_direction(order.descending ? v1::StructuredQuery::DESCENDING : v1::StructuredQuery::ASCENDING);
    }
    return std::nullopt;
}

namespace {
// Collects the documents of one RunQuery stream.
class QueryReader : public grpc::ClientReadReactor<v1::RunQueryResponse>
{
public:
    QueryReader(std::shared_ptr<grpc::ClientContext> context, const model::ValueProto &values,
                std::function<void(grpc::Status, QList<DocumentSnapshot>)> done)
        : m_context(std::move(context)), m_values(values), m_done(std::move(done))
    {
    }
    void start(v1::Firestore::Stub *stub, const v1::RunQueryRequest &request)
    {
        stub->async()->RunQuery(m_context.get(), &request, this);
        StartRead(&m_response);
        StartCall();
    }
    void OnReadDone(bool ok) override
    {
        if (!ok)
            return;
        if (m_response.has_document())
            m_documents.append(m_values.snapshotFromProto(m_response.document()));
        m_response.Clear();
        StartRead(&m_response);
    }
    void OnDone(const grpc::Status &status) override
    {
        m_done(status, std::move(m_documents));
        delete this;
    }

private:
    std::shared_ptr<grpc::ClientContext> m_context;
    const model::ValueProto &m_values;
    std::function<void(grpc::Status, QList<DocumentSnapshot>)> m_done;
    v1::RunQueryResponse m_response;
    QList<DocumentSnapshot> m_documents;
};
}

void Datastore::runQuery(const model::QueryShape &shape, std::function<void(Result<QList<DocumentSnapshot>>)> done)
{
    auto request = std::make_shared<v1::RunQueryRequest>();
    std::string parent;
    if (std::optional<Error> error = structuredQuery(shape, request->mutable_structured_query(), &parent)) {
        postToMain([done, error = *error] { done(error); });
        return;
    }
    request->set_parent(parent);
    auto documents = std::make_shared<QList<DocumentSnapshot>>();
    unary(
        [this, request, documents](grpc::ClientContext *context, std::function<void(grpc::Status)> finished) {
            // The reader owns a non-owning view of the context kept alive by unary().
            std::shared_ptr<grpc::ClientContext> borrowed(context, [](grpc::ClientContext *) {});
            auto *reader = new QueryReader(borrowed, m_values, [documents, finished](grpc::Status status, QList<DocumentSnapshot> found) {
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

void Datastore::commit(std::vector<v1::Write> writes, std::function<void(Result<Timestamp>)> done)
{
    auto request = std::make_shared<v1::CommitRequest>();
    request->set_database(m_databaseName);
    for (v1::Write &write : writes)
        *request->add_writes() = std::move(write);
    auto response = std::make_shared<v1::CommitResponse>();
    unary(
        [this, request, response](grpc::ClientContext *context, std::function<void(grpc::Status)> finished) {
            m_stub->async()->Commit(context, request.get(), response.get(), std::move(finished));
        },
        [done, response](grpc::Status status) {
            if (!status.ok())
                done(errorFrom(status, "A write failed"));
            else
                done(Timestamp{response->commit_time().seconds(), response->commit_time().nanos()});
        });
}

} // namespace docdb::remote
