// A listener's view on its own: matching, ordering, diffing and the overlay
// of pending writes, without a server.
#include "SnapshotIds.h"

#include <core/QueryView.h>

#include <gtest/gtest.h>

using namespace docdb;

namespace {

DocumentSnapshot doc(const QString &id, Map data)
{
    DocumentSnapshot d;
    d.id = id;
    d.path = "tasks/" + id;
    d.exists = true;
    d.data = std::move(data);
    return d;
}

QMap<QString, DocumentSnapshot> server(std::initializer_list<DocumentSnapshot> docs)
{
    QMap<QString, DocumentSnapshot> map;
    for (const DocumentSnapshot &d : docs)
        map.insert(d.path, d);
    return map;
}

model::QueryShape doneSince(qint64 since)
{
    model::QueryShape shape;
    shape.collection = *model::ResourcePath::parse("tasks");
    shape.filters = {{"done", model::FieldFilter::Op::Equal, true},
                     {"doneAt", model::FieldFilter::Op::GreaterThanOrEqual, since}};
    shape.orders = {{"doneAt", true}};
    return shape;
}

} // namespace

TEST(DocDbQueryView, MatchesAndOrdersLikeTheService)
{
    core::QueryView view(doneSince(10));
    std::optional<QuerySnapshot> first = view.update(
        server({doc("a", {{"done", true}, {"doneAt", 10}}), doc("b", {{"done", true}, {"doneAt", 30.5}}),
                doc("c", {{"done", true}, {"doneAt", 20}}), doc("d", {{"done", true}, {"doneAt", 9}}),
                doc("e", {{"done", false}, {"doneAt", 50}}), doc("f", {{"done", true}, {"doneAt", "99"}}),
                doc("g", {{"done", true}}), doc("h", {{"done", true}, {"doneAt", 20}})}),
        {});
    ASSERT_TRUE(first);
    // Numbers compare across int and double; a string is not >= a number;
    // a missing field drops the document; ties go by name in the query's direction.
    EXPECT_EQ(ids(*first), (QStringList{"b", "h", "c", "a"}));
    EXPECT_EQ(first->changes.size(), 4);
}

TEST(DocDbQueryView, ChangesAreAgainstTheLastDeliveredSnapshot)
{
    core::QueryView view(doneSince(0));
    ASSERT_TRUE(view.update(server({doc("a", {{"done", true}, {"doneAt", 1}})}), {}));
    // The same documents again (a RESET resending everything) say nothing.
    EXPECT_FALSE(view.update(server({doc("a", {{"done", true}, {"doneAt", 1}})}), {}));

    std::optional<QuerySnapshot> next = view.update(
        server({doc("a", {{"done", true}, {"doneAt", 2}}), doc("b", {{"done", true}, {"doneAt", 1}})}), {});
    ASSERT_TRUE(next);
    // Removals first, then the rest in the new order (a now sorts before b).
    ASSERT_EQ(next->changes.size(), 2);
    EXPECT_EQ(next->changes[0].type, DocumentChange::Type::Modified);
    EXPECT_EQ(next->changes[0].document.id, "a");
    EXPECT_EQ(next->changes[1].type, DocumentChange::Type::Added);
    EXPECT_EQ(next->changes[1].document.id, "b");

    std::optional<QuerySnapshot> gone = view.update(server({doc("b", {{"done", false}, {"doneAt", 1}})}), {});
    ASSERT_TRUE(gone);
    ASSERT_EQ(gone->changes.size(), 2);
    EXPECT_EQ(gone->changes[0].type, DocumentChange::Type::Removed);
    EXPECT_EQ(gone->changes[1].type, DocumentChange::Type::Removed);
    EXPECT_TRUE(gone->documents.isEmpty());
}

TEST(DocDbQueryView, PendingWritesOverlayTheServersDocuments)
{
    using Kind = model::Mutation::Kind;
    core::QueryView view(doneSince(0));
    const auto base = server({doc("a", {{"done", true}, {"doneAt", 1}, {"text", "x"}})});
    ASSERT_TRUE(view.update(base, {}));

    // update keeps other fields; a pending server timestamp reads as null
    std::optional<QuerySnapshot> updated = view.update(
        base, {{"tasks/a", Kind::Update, {{"doneAt", 5}, {"at", ServerTimestamp{}}}},
               {"tasks/ghost", Kind::Update, {{"done", true}, {"doneAt", 1}}},
               {"tasks/n", Kind::Merge, {{"done", true}, {"doneAt", 3}}}});
    ASSERT_TRUE(updated);
    EXPECT_TRUE(updated->hasPendingWrites);
    // An update of a document the view does not hold is not invented; a merge creates.
    EXPECT_EQ(ids(*updated), (QStringList{"a", "n"}));
    EXPECT_EQ(updated->documents[0].data.value("text"), Value("x"));
    EXPECT_TRUE(updated->documents[0].data.value("at").isNull());
    EXPECT_TRUE(updated->documents[0].hasPendingWrites);

    // A set replaces, a delete removes, later writes win.
    std::optional<QuerySnapshot> replaced = view.update(
        base, {{"tasks/a", Kind::Set, {{"done", true}, {"doneAt", 7}}}, {"tasks/a", Kind::Delete, {}}});
    ASSERT_TRUE(replaced);
    EXPECT_TRUE(replaced->documents.isEmpty());

    // Rolled back: the server's document again, and only the pending flag differs from the start.
    std::optional<QuerySnapshot> back = view.update(base, {});
    ASSERT_TRUE(back);
    EXPECT_EQ(ids(*back), QStringList{"a"});
    EXPECT_FALSE(back->hasPendingWrites);
}
