// The wire conversion alone: what the emulator cannot show (full nanoseconds,
// references into another database, write shapes).
#include <model/ValueProto.h>
#include <model/WriteBuilder.h>

#include <gtest/gtest.h>

using namespace docdb;

namespace {
// The documents root of project demo-p's default database; references and document paths given
// relative to it are written out in full beneath it.
const QString root = QStringLiteral("projects/demo-p/databases/(default)/documents");
}

TEST(DocDbValueProto, ConversionIsLosslessBothWays)
{
    model::ValueProto values(root);
    // Each case sits at an edge: the extremes of qint64, negative zero, timestamps at both ends of
    // their range with nanoseconds kept, a string and bytes holding zero characters, a reference
    // into another project, nested empty containers and an empty map key.
    const Value cases[] = {
        Value(), Value(true), Value(qint64(-1)), Value(std::numeric_limits<qint64>::max()), Value(0.1), Value(-0.0),
        Value(Timestamp{-1, 999999999}), Value(Timestamp{253402300799, 1}), Value(QStringLiteral("ä\0b")),
        Value(QByteArray("\0\0", 2)), Value(Reference{"a/b"}),
        Value(Reference{"projects/other/databases/(default)/documents/x/y"}), Value(GeoPoint{-90, 180}),
        Value(Array{Value(), Array{}, Map{}}), Value(Map{{"", 1}, {"a", Map{{"b", Array{1, 2.0}}}}}),
    };
    for (const Value &value : cases) {
        model::v1::Value proto;
        // toProto answers falsy on success, so the loop stops at the first value it refuses.
        ASSERT_FALSE(values.toProto(value, &proto));
        EXPECT_EQ(values.fromProto(proto), value) << proto.DebugString();
    }
    model::v1::Value proto;
    // A relative reference goes out under root: "a/b" becomes root followed by "/a/b".
    ASSERT_FALSE(values.toProto(Value(Reference{"a/b"}), &proto));
    EXPECT_EQ(proto.reference_value(), "projects/demo-p/databases/(default)/documents/a/b");
    // 2 and 2.0 must stay in different wire fields, or an integer would come back as a double.
    model::v1::Value intProto, doubleProto;
    ASSERT_FALSE(values.toProto(Value(qint64(2)), &intProto));
    ASSERT_FALSE(values.toProto(Value(2.0), &doubleProto));
    EXPECT_TRUE(intProto.has_integer_value());
    EXPECT_TRUE(doubleProto.has_double_value());
}

TEST(DocDbValueProto, WritesCarryMasksPreconditionsAndTransforms)
{
    model::ValueProto values(root);
    model::WriteBuilder builder(values);
    const Map data{{"plain", 1}, {"odd key", Value()}, {"stamp", ServerTimestamp{}},
                   {"reply", Map{{"at", ServerTimestamp{}}, {"text", "t"}}}};

    // With merge on, the mask lists only plain fields, sorted, with "odd key" quoted in backticks;
    // each ServerTimestamp leaves the fields and becomes a transform, and a null value stays as a
    // field.
    Result<model::v1::Write> merge = builder.set("c/d", data, SetOptions{true});
    ASSERT_TRUE(merge.ok());
    const model::v1::Write &w = merge.value();
    EXPECT_EQ(w.update().name(), "projects/demo-p/databases/(default)/documents/c/d");
    EXPECT_FALSE(w.update().fields().contains("stamp"));
    EXPECT_TRUE(w.update().fields().at("odd key").has_null_value());
    EXPECT_FALSE(w.update().fields().at("reply").map_value().fields().contains("at"));
    EXPECT_EQ(std::vector<std::string>(w.update_mask().field_paths().begin(), w.update_mask().field_paths().end()),
              (std::vector<std::string>{"`odd key`", "plain", "reply"}));
    // A nested sentinel is named by its dotted path, and the transforms follow path order.
    ASSERT_EQ(w.update_transforms_size(), 2);
    EXPECT_EQ(w.update_transforms(0).field_path(), "reply.at");
    EXPECT_EQ(w.update_transforms(1).field_path(), "stamp");
    EXPECT_FALSE(w.has_current_document());

    // A set without merge replaces the whole document, so it carries no mask.
    Result<model::v1::Write> set = builder.set("c/d", {{"a", 1}}, {});
    ASSERT_TRUE(set.ok());
    EXPECT_FALSE(set.value().has_update_mask());

    // An update needs the document to exist and masks only the fields it names.
    Result<model::v1::Write> update = builder.update("c/d", {{"a", 1}});
    ASSERT_TRUE(update.ok());
    EXPECT_TRUE(update.value().current_document().exists());
    EXPECT_EQ(update.value().update_mask().field_paths_size(), 1);

    Result<model::v1::Write> create = builder.create("c/d", {{"a", 1}});
    ASSERT_TRUE(create.ok());
    // Create needs the document not to exist: the precondition is present, with exists false.
    EXPECT_TRUE(create.value().has_current_document());
    EXPECT_FALSE(create.value().current_document().exists());

    EXPECT_EQ(builder.remove("c/d").delete_(), "projects/demo-p/databases/(default)/documents/c/d");
    // An empty key cannot be written, so the set is refused.
    EXPECT_FALSE(builder.set("c/d", {{"", 1}}, {}).ok());
}
