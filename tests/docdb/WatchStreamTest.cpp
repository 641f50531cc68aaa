// Reading one listen message off the wire: the empty message (every field at
// its default, zero bytes) is a message whatever buffer carries it, and only
// bytes that do not parse are refused.
#include <remote/WatchStream.h>

#include <google/firestore/v1/firestore.pb.h>
#include <grpcpp/support/byte_buffer.h>

#include <gtest/gtest.h>

namespace v1 = google::firestore::v1;

namespace {
grpc::ByteBuffer bytesOf(const std::string &data)
{
    grpc::Slice slice(data);
    return grpc::ByteBuffer(&slice, 1);
}
}

TEST(DocDbWatchStream, AMessageIsReadFromEveryBufferThatHoldsOne)
{
    v1::ListenResponse current;
    current.mutable_target_change()->set_target_change_type(v1::TargetChange::CURRENT);
    current.mutable_target_change()->add_target_ids(2);
    const struct
    {
        const char *name;
        grpc::ByteBuffer bytes;
        bool readable;
        v1::ListenResponse::ResponseTypeCase kind;
    } cases[] = {
        {"a buffer holding nothing", grpc::ByteBuffer(), true, v1::ListenResponse::RESPONSE_TYPE_NOT_SET},
        {"zero bytes", bytesOf(std::string()), true, v1::ListenResponse::RESPONSE_TYPE_NOT_SET},
        {"a target change", bytesOf(current.SerializeAsString()), true, v1::ListenResponse::kTargetChange},
        {"cut short", bytesOf(current.SerializeAsString().substr(0, 3)), false, v1::ListenResponse::RESPONSE_TYPE_NOT_SET},
    };
    for (auto c : cases) {
        SCOPED_TRACE(c.name);
        v1::ListenResponse response;
        response.mutable_filter()->set_count(9); // left from a message before
        EXPECT_EQ(docdb::remote::WatchStream::readResponse(&c.bytes, &response), c.readable);
        if (c.readable) {
            EXPECT_EQ(response.response_type_case(), c.kind);
        }
    }
}
