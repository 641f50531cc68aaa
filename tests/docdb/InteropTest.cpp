// Our documents as the official Node client reads them, and the other way round.
#include "EmulatorDatabase.h"


using namespace docdb;

namespace {

// Holds one field of each value kind, including text beyond the BMP and an integer above 2^53 that
// a double cannot hold exactly.
Map sample()
{
    return Map{
        {"text", QStringLiteral("héllo ✓ 😀")},
        {"big", qint64(9007199254740993LL)},
        {"neg", qint64(-42)},
        {"real", 1.5},
        {"yes", true},
        {"nothing", Value()},
        {"when", Timestamp{1700000000, 123456000}},
        {"bytes", QByteArray("\0\x01\xff", 3)},
        {"ref", Reference{"orgs/o1/personalTasks/t1"}},
        {"geo", GeoPoint{52.52, -13.405}},
        {"list", Array{qint64(1), "two", Map{{"k", false}}}},
        {"nested", Map{{"inner", Map{{"deep", qint64(-3)}}}}},
    };
}

using NodeInterop = EmulatorDatabase;

} // namespace

TEST_F(NodeInterop, NodeClientReadsOurWrite)
{
    Map data = sample();
    // The server timestamp is added only to our write, so the Node script sees a value filled in
    // by the server.
    data.insert("stamp", ServerTimestamp{});
    mustSet("interop/ours", data);
    runNode({"check", "interop/ours"});
}

TEST_F(NodeInterop, WeReadTheNodeClientsWrite)
{
    // The Node client writes first and must finish before we read; runNode keeps our event loop
    // turning until then.
    runNode({"write", "interop/theirs"});
    Result<DocumentSnapshot> read = await(document("interop/theirs").get());
    ASSERT_TRUE(read.ok()) << read.error().description.toStdString();
    ASSERT_TRUE(read.value().exists);
    Map data = read.value().data;
    // The stamp is set by the server, so only its kind is checked; it is removed before the
    // remaining fields are compared with the sample.
    EXPECT_TRUE(data.value("stamp").isTimestamp());
    data.remove("stamp");
    const Map expected = sample();
    EXPECT_EQ(data.keys(), expected.keys());
    for (auto it = expected.begin(); it != expected.end(); ++it)
        EXPECT_EQ(data.value(it.key()), it.value()) << it.key().toStdString();
    // A query sees it too.
    Result<QuerySnapshot> found = await(collection("interop").whereEqualTo("yes", true).get());
    ASSERT_TRUE(found.ok());
    ASSERT_EQ(found.value().documents.size(), 1);
    EXPECT_EQ(found.value().documents[0].id, "theirs");
}
