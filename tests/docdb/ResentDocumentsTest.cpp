// Listen messages read from their bytes: a document sent again byte for byte
// is given as the document those bytes gave before, and anything else is
// left to the parser, so a changed, moved or unusual message is never taken
// for one sent before.
#include <remote/ResentDocuments.h>

#include <google/firestore/v1/firestore.pb.h>
#include <google/protobuf/unknown_field_set.h>

#include <gtest/gtest.h>

namespace v1 = google::firestore::v1;
using docdb::DocumentSnapshot;
using docdb::remote::ResentDocuments;

namespace {
// Every name below is built from this prefix, so the scan's name is the full resource name with
// it, not the path under it.
const std::string kRoot = "projects/p/databases/(default)/documents/";

// Builds a listen message holding one document change for tasks/t1 with one string field and a
// fixed update time. The target lists vary with the arguments, so two calls that differ only in
// targets carry the same document bytes.
v1::ListenResponse change(const std::string &text, QList<int> targets = {2}, QList<int> removed = {})
{
    v1::ListenResponse message;
    v1::DocumentChange *change = message.mutable_document_change();
    v1::Document *document = change->mutable_document();
    document->set_name(kRoot + "tasks/t1");
    (*document->mutable_fields())["text"].set_string_value(text);
    document->mutable_update_time()->set_seconds(1765000000);
    for (int id : targets)
        change->add_target_ids(id);
    for (int id : removed)
        change->add_removed_target_ids(id);
    return message;
}

std::optional<ResentDocuments::Scan> scanned(const std::string &bytes)
{
    // The Scan that comes back points into the bytes of this string, so the caller keeps the
    // string alive for as long as the Scan is read.
    return ResentDocuments::scan(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
}

// The snapshot the parser would give for change(text): same id, path, single text field and update
// time. remember stores it and match hands it back.
DocumentSnapshot held(const QString &text)
{
    DocumentSnapshot document;
    document.id = QStringLiteral("t1");
    document.path = QStringLiteral("tasks/t1");
    document.exists = true;
    document.data = docdb::Map{{"text", text}};
    document.updateTime = docdb::Timestamp{1765000000, 0};
    return document;
}
}

// Only the plain change may give a Scan. A message of another kind, a document without a name,
// bytes cut short, two messages run together, a field the scan does not know, and empty input all
// give none, so the parser gets them.
TEST(DocDbResentDocuments, OnlyADocumentChangeInTheShapeKnownIsReadFromItsBytes)
{
    v1::ListenResponse target;
    target.mutable_target_change()->set_target_change_type(v1::TargetChange::CURRENT);
    v1::ListenResponse deleted;
    deleted.mutable_document_delete()->set_document(kRoot + "tasks/t1");
    v1::ListenResponse nameless = change("a");
    nameless.mutable_document_change()->mutable_document()->clear_name();
    const std::string plain = change("a").SerializeAsString();
    v1::ListenResponse unknown = change("a");
    // Adds field 7 as an unknown varint to the change itself, a field outside the shape the scan
    // reads.
    unknown.mutable_document_change()->GetReflection()->MutableUnknownFields(unknown.mutable_document_change())->AddVarint(7, 1);
    const struct
    {
        const char *name;
        std::string bytes;
        bool read;
    } cases[] = {
        {"a document change", plain, true},
        {"a target change", target.SerializeAsString(), false},
        {"a document delete", deleted.SerializeAsString(), false},
        {"no name", nameless.SerializeAsString(), false},
        {"cut short", plain.substr(0, plain.size() - 3), false},
        {"two changes in one message", plain + plain, false},
        {"a field it does not know", unknown.SerializeAsString(), false},
        {"nothing", std::string(), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(scanned(c.bytes).has_value(), c.read);
    }
    // The id 300 is above 127, so its varint takes two bytes. Together with the removed id, this
    // checks that every id is read, in order.
    const std::string bytes = change("a", {2, 4, 300}, {6}).SerializeAsString(); // the scan points into it
    const std::optional<ResentDocuments::Scan> scan = scanned(bytes);
    ASSERT_TRUE(scan);
    EXPECT_EQ(scan->name, QByteArrayView(kRoot + "tasks/t1"));
    EXPECT_EQ(QList<int>(scan->targetIds.begin(), scan->targetIds.end()), (QList<int>{2, 4, 300}));
    EXPECT_EQ(QList<int>(scan->removedTargetIds.begin(), scan->removedTargetIds.end()), QList<int>{6});
}

// remember keeps what one scan gave. match returns it only when the document part of the bytes is
// the same: other targets still match, but a text changed at the same length or a later nanosecond
// give nullptr.
TEST(DocDbResentDocuments, OnlyTheSameBytesAreMatchedWithWhatTheyGave)
{
    const std::string first = change("a").SerializeAsString();
    const DocumentSnapshot given = held("a");
    v1::ListenResponse later = change("a");
    later.mutable_document_change()->mutable_document()->mutable_update_time()->set_nanos(1);
    const struct
    {
        const char *name;
        std::string bytes;
        bool matched;
    } cases[] = {
        {"sent again as it was", first, true},
        {"sent again for other targets", change("a", {4}).SerializeAsString(), true},
        {"changed since, at the same size", change("b").SerializeAsString(), false},
        {"a later version of the same contents", later.SerializeAsString(), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh instance for each case, so an entry remembered in one case cannot be matched in
        // another.
        ResentDocuments resent;
        resent.remember(*scanned(first), given);
        const DocumentSnapshot *match = resent.match(*scanned(c.bytes));
        EXPECT_EQ(match != nullptr, c.matched);
        if (match) {
            EXPECT_EQ(*match, given);
        }
    }
}

// A name matched at every consistent point is kept through 100 of them. After 100 further points
// without a match, it is gone.
TEST(DocDbResentDocuments, ANameNotSentForAWhileIsLetGo)
{
    const std::string bytes = change("a").SerializeAsString();
    const DocumentSnapshot given = held("a");
    ResentDocuments resent;
    resent.remember(*scanned(bytes), given);
    for (int point = 0; point < 100; ++point) {
        resent.consistentPoint();
        ASSERT_NE(resent.match(*scanned(bytes)), nullptr) << "sent at every point, it is kept";
    }
    for (int point = 0; point < 100; ++point)
        resent.consistentPoint();
    EXPECT_EQ(resent.match(*scanned(bytes)), nullptr);
}
