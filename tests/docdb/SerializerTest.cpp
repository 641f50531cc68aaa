// The wire conversion alone: what the emulator cannot show (full nanoseconds,
// references into another database, write shapes, listen messages).
#include <remote/Serializer.h>

#include <gtest/gtest.h>

using namespace docdb;

namespace v1 = google::firestore::v1;
using Kind = model::Mutation::Kind;

namespace {
// The database root each name is encoded under: Reference a/b goes out as this root followed by
// /a/b.
const QString root = QStringLiteral("projects/demo-p/databases/(default)/documents");
}

TEST(DocDbSerializer, ConversionIsLosslessBothWays)
{
    remote::Serializer values(root);
    // Each value makes a round trip, edge cases included: the top of qint64, negative zero, a
    // negative-seconds timestamp with full nanoseconds, a string and bytes with embedded zeros, a
    // reference into another database, empty arrays and maps, and an empty map key.
    const Value cases[] = {
        Value(), Value(true), Value(qint64(-1)), Value(std::numeric_limits<qint64>::max()), Value(0.1), Value(-0.0),
        Value(Timestamp{-1, 999999999}), Value(Timestamp{253402300799, 1}), Value(QStringLiteral("ä\0b")),
        Value(QByteArray("\0\0", 2)), Value(Reference{"a/b"}),
        Value(Reference{"projects/other/databases/(default)/documents/x/y"}), Value(GeoPoint{-90, 180}),
        Value(Array{Value(), Array{}, Map{}}), Value(Map{{"", 1}, {"a", Map{{"b", Array{1, 2.0}}}}}),
    };
    for (const Value &value : cases) {
        v1::Value proto;
        // encodeValue gives back an error only when it fails, so an empty result means the value
        // was encoded.
        ASSERT_FALSE(values.encodeValue(value, &proto));
        EXPECT_EQ(values.decodeValue(proto), value) << proto.DebugString();
    }
    v1::Value proto;
    // A relative reference is widened with the serializer's root.
    ASSERT_FALSE(values.encodeValue(Value(Reference{"a/b"}), &proto));
    EXPECT_EQ(proto.reference_value(), "projects/demo-p/databases/(default)/documents/a/b");
    // 2 and 2.0 are equal in magnitude but must keep their kinds: one goes out as an integer and
    // the other as a double.
    v1::Value intProto, doubleProto;
    ASSERT_FALSE(values.encodeValue(Value(qint64(2)), &intProto));
    ASSERT_FALSE(values.encodeValue(Value(2.0), &doubleProto));
    EXPECT_TRUE(intProto.has_integer_value());
    EXPECT_TRUE(doubleProto.has_double_value());
}

TEST(DocDbSerializer, WritesCarryMasksPreconditionsAndTransforms)
{
    remote::Serializer values(root);
    // One plain field, one null under a key with a space, a server timestamp at the top, and one
    // nested in a map beside plain text.
    const Map data{{"plain", 1}, {"odd key", Value()}, {"stamp", ServerTimestamp{}},
                   {"reply", Map{{"at", ServerTimestamp{}}, {"text", "t"}}}};

    Result<v1::Write> merge = values.encodeMutation({"c/d", Kind::Merge, data});
    ASSERT_TRUE(merge.ok());
    const v1::Write &w = merge.value();
    EXPECT_EQ(w.update().name(), "projects/demo-p/databases/(default)/documents/c/d");
    // Server timestamps leave both the fields and the mask and become transforms. The nested one
    // is named by its dotted path, reply.at.
    EXPECT_FALSE(w.update().fields().contains("stamp"));
    EXPECT_TRUE(w.update().fields().at("odd key").has_null_value());
    EXPECT_FALSE(w.update().fields().at("reply").map_value().fields().contains("at"));
    // The mask names the key with a space in backticks, and names reply as a whole although its
    // timestamp went to a transform.
    EXPECT_EQ(std::vector<std::string>(w.update_mask().field_paths().begin(), w.update_mask().field_paths().end()),
              (std::vector<std::string>{"`odd key`", "plain", "reply"}));
    ASSERT_EQ(w.update_transforms_size(), 2);
    EXPECT_EQ(w.update_transforms(0).field_path(), "reply.at");
    EXPECT_EQ(w.update_transforms(1).field_path(), "stamp");
    // A merge carries no precondition.
    EXPECT_FALSE(w.has_current_document());

    Result<v1::Write> set = values.encodeMutation({"c/d", Kind::Set, {{"a", 1}}});
    ASSERT_TRUE(set.ok());
    // A set replaces the whole document, so it carries no mask.
    EXPECT_FALSE(set.value().has_update_mask());

    Result<v1::Write> update = values.encodeMutation({"c/d", Kind::Update, {{"a", 1}}});
    ASSERT_TRUE(update.ok());
    // An update needs the document to exist, and its mask holds just the one field it names.
    EXPECT_TRUE(update.value().current_document().exists());
    EXPECT_EQ(update.value().update_mask().field_paths_size(), 1);

    Result<v1::Write> create = values.encodeMutation({"c/d", Kind::Create, {{"a", 1}}});
    ASSERT_TRUE(create.ok());
    EXPECT_TRUE(create.value().has_current_document());
    // A create needs the document to be absent, a precondition the service checks when the write
    // arrives.
    EXPECT_FALSE(create.value().current_document().exists());

    // A delete names only the document.
    EXPECT_EQ(values.encodeMutation({"c/d", Kind::Delete, {}}).value().delete_(), "projects/demo-p/databases/(default)/documents/c/d");
    // The encoder refuses an empty field name.
    EXPECT_FALSE(values.encodeMutation({"c/d", Kind::Set, {{"", 1}}}).ok());
    // The same refusals come before a write is queued, without the wire.
    EXPECT_TRUE((model::Mutation{"c/d", Kind::Set, {{"m", Map{{"", 1}}}}}.check()));
    EXPECT_TRUE((model::Mutation{"c/d", Kind::Set, {{"a", Array{Map{{"at", ServerTimestamp{}}}}}}}.check()));
    EXPECT_FALSE((model::Mutation{"c/d", Kind::Set, {{"a", Array{Map{{"", 1}}}}}}.check()));
}

TEST(DocDbSerializer, ListenMessagesAreReadForTheAggregator)
{
    remote::Serializer values(root);
    using State = remote::WatchTargetChange::State;

    // A REMOVE target change with a cause decodes to Remove, carrying the cause's code and no read
    // time.
    v1::ListenResponse refused;
    refused.mutable_target_change()->set_target_change_type(v1::TargetChange::REMOVE);
    refused.mutable_target_change()->add_target_ids(4);
    refused.mutable_target_change()->mutable_cause()->set_code(7);
    refused.mutable_target_change()->mutable_cause()->set_message("denied");
    const auto removed = std::get<remote::WatchTargetChange>(*values.decodeWatchChange(refused));
    EXPECT_EQ(removed.state, State::Remove);
    EXPECT_EQ(removed.targetIds, QList<int>{4});
    EXPECT_EQ(removed.causeCode, 7);
    EXPECT_FALSE(removed.readTime);

    v1::ListenResponse consistent;
    // A target change with no type and no target ids decodes to NoChange, carrying its resume
    // token and read time.
    consistent.mutable_target_change()->set_resume_token("t");
    consistent.mutable_target_change()->mutable_read_time()->set_seconds(5);
    const auto noChange = std::get<remote::WatchTargetChange>(*values.decodeWatchChange(consistent));
    EXPECT_EQ(noChange.state, State::NoChange);
    EXPECT_TRUE(noChange.targetIds.isEmpty());
    EXPECT_EQ(noChange.resumeToken, "t");
    EXPECT_EQ(noChange.readTime, (Timestamp{5, 0}));

    v1::ListenResponse changed;
    // The document's path is given relative to the root, its id is the last segment, and both
    // target lists are kept.
    changed.mutable_document_change()->mutable_document()->set_name(root.toStdString() + "/c/d");
    (*changed.mutable_document_change()->mutable_document()->mutable_fields())["n"].set_integer_value(1);
    changed.mutable_document_change()->add_target_ids(2);
    changed.mutable_document_change()->add_removed_target_ids(6);
    const auto document = std::get<remote::WatchDocumentChange>(*values.decodeWatchChange(changed));
    EXPECT_EQ(document.path, "c/d");
    ASSERT_TRUE(document.document);
    EXPECT_EQ(document.document->id, "d");
    EXPECT_EQ(document.document->data.value("n"), Value(1));
    EXPECT_EQ(document.updatedTargetIds, QList<int>{2});
    EXPECT_EQ(document.removedTargetIds, QList<int>{6});

    // A deletion and a removal both name only the path; a deletion says so.
    v1::ListenResponse deleted;
    deleted.mutable_document_delete()->set_document(root.toStdString() + "/c/d");
    deleted.mutable_document_delete()->add_removed_target_ids(2);
    v1::ListenResponse left;
    left.mutable_document_remove()->set_document(root.toStdString() + "/c/d");
    left.mutable_document_remove()->add_removed_target_ids(2);
    // The two messages differ only in kind. Neither carries a document; the deleted flag alone
    // tells them apart.
    for (const auto &[response, isDeleted] : {std::pair{&deleted, true}, std::pair{&left, false}}) {
        const auto gone = std::get<remote::WatchDocumentChange>(*values.decodeWatchChange(*response));
        EXPECT_EQ(gone.path, "c/d");
        EXPECT_FALSE(gone.document);
        EXPECT_EQ(gone.deleted, isDeleted);
        EXPECT_EQ(gone.removedTargetIds, QList<int>{2});
    }

    v1::ListenResponse filter;
    // An existence filter passes on its target id and its count unchanged.
    filter.mutable_filter()->set_target_id(2);
    filter.mutable_filter()->set_count(3);
    const auto counted = std::get<remote::WatchExistenceFilter>(*values.decodeWatchChange(filter));
    EXPECT_EQ(counted.targetId, 2);
    EXPECT_EQ(counted.count, 3);

    // An empty ListenResponse decodes to nothing.
    EXPECT_FALSE(values.decodeWatchChange(v1::ListenResponse()));
}

TEST(DocDbSerializer, ADocumentSentAgainAsItIsHeldIsNotDecodedAgain)
{
    // Given a lookup of held documents, decodeWatchChange hands back the held snapshot when the
    // sent document matches it, and decodes otherwise. Each case changes one thing.
    remote::Serializer values(root);
    const auto field = [](v1::ListenResponse &r, const std::string &name) -> v1::Value & {
        return (*r.mutable_document_change()->mutable_document()->mutable_fields())[name];
    };
    v1::ListenResponse sent;
    sent.mutable_document_change()->mutable_document()->set_name(root.toStdString() + "/tasks/t1");
    sent.mutable_document_change()->mutable_document()->mutable_update_time()->set_seconds(7);
    sent.mutable_document_change()->add_target_ids(2);
    // The sent document covers each value kind: a non-ASCII string, an integer, a double, a
    // reference, bytes with a zero, a null, a non-ASCII field name, a mixed array and a timestamp
    // in a map.
    field(sent, "title").set_string_value("Plan the offsite ä");
    field(sent, "n").set_integer_value(2);
    field(sent, "ratio").set_double_value(0.5);
    field(sent, "owner").set_reference_value(root.toStdString() + "/members/m1");
    field(sent, "blob").set_bytes_value(std::string("\0\xff", 2));
    field(sent, "nothing").set_null_value(google::protobuf::NULL_VALUE);
    field(sent, "größe").set_boolean_value(true);
    auto *tags = field(sent, "tags").mutable_array_value();
    tags->add_values()->set_string_value("a");
    tags->add_values()->set_integer_value(1);
    (*field(sent, "reply").mutable_map_value()->mutable_fields())["at"].mutable_timestamp_value()->set_seconds(3);
    // The snapshot the lookup offers, decoded once from the unchanged message.
    const DocumentSnapshot held = values.decodeDocument(sent.document_change().document());

    const struct
    {
        const char *name;
        std::function<void(v1::ListenResponse &)> change;
        bool unchanged;
    } cases[] = {
        {"as held", [](v1::ListenResponse &) {}, true},
        {"a later update time", [](v1::ListenResponse &r) { r.mutable_document_change()->mutable_document()->mutable_update_time()->set_nanos(1); }, false},
        {"another string", [&](v1::ListenResponse &r) { field(r, "title").set_string_value("Plan the offsite a"); }, false},
        {"an integer become a double", [&](v1::ListenResponse &r) { field(r, "n").set_double_value(2.0); }, false},
        {"another reference", [&](v1::ListenResponse &r) { field(r, "owner").set_reference_value(root.toStdString() + "/members/m2"); }, false},
        {"other bytes", [&](v1::ListenResponse &r) { field(r, "blob").set_bytes_value("\0", 1); }, false},
        {"a field more", [&](v1::ListenResponse &r) { field(r, "extra").set_boolean_value(false); }, false},
        {"a field less", [](v1::ListenResponse &r) { r.mutable_document_change()->mutable_document()->mutable_fields()->erase("ratio"); }, false},
        {"a field renamed", [](v1::ListenResponse &r) {
             auto *fields = r.mutable_document_change()->mutable_document()->mutable_fields();
             (*fields)["ratio2"] = (*fields)["ratio"];
             fields->erase("ratio");
         }, false},
        {"an array element", [&](v1::ListenResponse &r) { field(r, "tags").mutable_array_value()->mutable_values(1)->set_integer_value(2); }, false},
        {"an array element more", [&](v1::ListenResponse &r) { field(r, "tags").mutable_array_value()->add_values(); }, false},
        {"deep in a map", [&](v1::ListenResponse &r) {
             (*field(r, "reply").mutable_map_value()->mutable_fields())["at"].mutable_timestamp_value()->set_nanos(1);
         }, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        v1::ListenResponse response = sent;
        c.change(response);
        // The lookup finds held only by its path, and every case keeps tasks/t1, so only the
        // contents decide.
        const remote::Serializer::KnownDocument known = [&](const QString &path) { return path == held.path ? &held : nullptr; };
        const auto change = std::get<remote::WatchDocumentChange>(*values.decodeWatchChange(response, known));
        ASSERT_TRUE(change.document);
        EXPECT_EQ(change.unchanged, c.unchanged);
        // Taken or decoded, it is the document that was sent.
        EXPECT_EQ(*change.document, values.decodeDocument(response.document_change().document()));
        EXPECT_EQ(change.updatedTargetIds, QList<int>{2});
        // Taken, it is the held copy itself, its fields not built again.
        EXPECT_EQ(&change.document->data.constFind("title").value() == &held.data.constFind("title").value(), c.unchanged);
    }
}
