// The channel's keepalive against a gRPC server of the test's own with
// gRPC's default server options, on loopback: such a server takes pings
// closer than five minutes apart on a connection that sends it nothing as
// abuse, and after two strikes sends GOAWAY "too_many_pings", which ends a
// listen that waits quietly for changes. The minutes are played in seconds
// by shortening the client's keepalive time, which keeps every ping closer
// than the server allows, as 30 s is.
#include <remote/ChannelArguments.h>

#include <google/firestore/v1/firestore.grpc.pb.h>
#include <grpc/grpc.h>
#include <grpcpp/create_channel.h>
#include <grpcpp/security/server_credentials.h>
#include <grpcpp/server.h>
#include <grpcpp/server_builder.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>

namespace v1 = google::firestore::v1;
using namespace std::chrono_literals;

namespace {

// A listen that is answered with nothing: the service has no change to tell.
class QuietService final : public v1::Firestore::Service
{
public:
    grpc::Status Listen(grpc::ServerContext *,
                        grpc::ServerReaderWriter<v1::ListenResponse, v1::ListenRequest> *stream) override
    {
        ++listens;
        v1::ListenRequest request;
        while (stream->Read(&request)) {
        }
        return grpc::Status::OK;
    }
    std::atomic<int> listens = 0;
};

// One listen held open over the channel; its end, when it ends.
struct OpenListen
{
    explicit OpenListen(const std::shared_ptr<grpc::Channel> &channel) : stub(v1::Firestore::NewStub(channel))
    {
        stream = stub->Listen(&context);
        v1::ListenRequest request;
        request.set_database("projects/demo/databases/(default)");
        request.mutable_add_target()->set_target_id(1);
        request.mutable_add_target()->mutable_documents()->add_documents(
            "projects/demo/databases/(default)/documents/tasks/t1");
        stream->Write(request);
        reader = std::thread([this] {
            v1::ListenResponse response;
            while (stream->Read(&response)) {
            }
            ended.set_value(stream->Finish());
        });
    }
    ~OpenListen()
    {
        context.TryCancel();
        reader.join();
    }
    std::unique_ptr<v1::Firestore::Stub> stub;
    grpc::ClientContext context;
    std::unique_ptr<grpc::ClientReaderWriter<v1::ListenRequest, v1::ListenResponse>> stream;
    std::promise<grpc::Status> ended;
    std::thread reader;
};

} // namespace

TEST(Keepalive, AQuietListenIsNotTakenForAbuseByAServerWithDefaultOptions)
{
    QuietService service;
    grpc::ServerBuilder builder;
    int port = 0;
    builder.AddListeningPort("127.0.0.1:0", grpc::InsecureServerCredentials(), &port);
    builder.RegisterService(&service);
    std::unique_ptr<grpc::Server> server = builder.BuildAndStart();
    ASSERT_TRUE(server) << "the test's gRPC server did not start";
    ASSERT_GT(port, 0);

    constexpr auto keepalive = 500ms;
    // Pings every keepalive time however quiet the connection is: the way
    // the server's policy is found, and that this test would see a GOAWAY.
    grpc::ChannelArguments unlimited = docdb::remote::channelArguments(keepalive);
    unlimited.SetInt(GRPC_ARG_HTTP2_MAX_PINGS_WITHOUT_DATA, 0);
    unlimited.SetInt(GRPC_ARG_HTTP2_MIN_SENT_PING_INTERVAL_WITHOUT_DATA_MS, int(keepalive.count()));
    struct Case
    {
        const char *name;
        grpc::ChannelArguments arguments;
        bool goaway;
    };
    const Case cases[] = {
        {"the app's channel", docdb::remote::channelArguments(keepalive), false},
        {"pings without a limit", unlimited, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string address = "127.0.0.1:" + std::to_string(port);
        auto channel = grpc::CreateCustomChannel(address, grpc::InsecureChannelCredentials(), c.arguments);
        const int listensBefore = service.listens;
        auto listen = std::make_unique<OpenListen>(channel);
        // Twenty keepalive times: ten minutes at 30 s, well past the two
        // strikes the server forgives.
        std::future<grpc::Status> ended = listen->ended.get_future();
        const bool endedEarly = ended.wait_for(20 * keepalive) == std::future_status::ready;
        EXPECT_EQ(service.listens - listensBefore, 1) << "the listen never reached the server";
        EXPECT_EQ(endedEarly, c.goaway) << (endedEarly ? "the server ended the listen" : "the listen stayed open");
        if (endedEarly) {
            const grpc::Status status = ended.get();
            EXPECT_EQ(status.error_code(), grpc::StatusCode::UNAVAILABLE) << status.error_message();
            EXPECT_EQ(status.error_message(), "Too many pings");
        }
        listen.reset();
    }
    server->Shutdown(std::chrono::system_clock::now() + 2s);
}
