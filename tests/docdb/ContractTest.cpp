// The database layer against the real emulator: values, writes, reads and the
// query shapes the stores use.
#include "EmulatorDatabase.h"

#include <limits>

using namespace docdb;

namespace {

// One document holding every kind of value, with the edges that break lossy
// conversions (64-bit extremes, -0.0, infinities, NaN, embedded NUL bytes,
// non-ASCII text, odd keys).
Map everyKind()
{
    return Map{
        {"null", Value()},
        {"yes", true},
        {"no", false},
        {"max", std::numeric_limits<qint64>::max()},
        {"min", std::numeric_limits<qint64>::min()},
        {"zero", qint64(0)},
        {"two", 2.0},
        {"negZero", -0.0},
        {"inf", std::numeric_limits<double>::infinity()},
        {"nan", std::numeric_limits<double>::quiet_NaN()},
        {"tiny", 4.9e-324},
        {"when", Timestamp{1700000000, 123456000}},
        {"early", Timestamp{-62135596800, 0}},
        {"text", QStringLiteral("héllo ✓ 😀")},
        {"empty", QString()},
        {"bytes", QByteArray("\0\x01\xff", 3)},
        {"ref", Reference{QStringLiteral("orgs/o1/personalTasks/t1")}},
        {"geo", GeoPoint{52.52, -13.405}},
        {"list", Array{qint64(1), QStringLiteral("two"), 3.0, Value(), Map{{"k", false}}}},
        {"nested", Map{{"inner", Map{{"deep", qint64(-3)}, {"ts", Timestamp{1, 1000}}}}, {"list", Array{}}}},
        {"with space", QStringLiteral("key needs quoting")},
        {"dotted.key", qint64(7)},
    };
}

} // namespace

// Writes every kind of value and reads it back, comparing the keys and then each value by key, so
// a failure names the key.
TEST_F(EmulatorDatabase, EveryValueKindRoundTrips)
{
    const Map data = everyKind();
    mustSet(QStringLiteral("kinds/all"), data);
    Result<DocumentSnapshot> read = await(document(QStringLiteral("kinds/all")).get());
    ASSERT_TRUE(read.ok()) << read.error().description.toStdString();
    ASSERT_TRUE(read.value().exists);
    EXPECT_EQ(read.value().id, QStringLiteral("all"));
    EXPECT_EQ(read.value().path, QStringLiteral("kinds/all"));
    EXPECT_EQ(read.value().data.keys(), data.keys());
    for (auto it = data.begin(); it != data.end(); ++it)
        EXPECT_EQ(read.value().data.value(it.key()), it.value()) << it.key().toStdString();
    // Integers and doubles stay apart, and -0.0 keeps its sign.
    EXPECT_TRUE(read.value().data.value("two").isDouble());
    EXPECT_TRUE(read.value().data.value("zero").isInteger());
    EXPECT_TRUE(std::signbit(read.value().data.value("negZero").toDouble()));
}

TEST_F(EmulatorDatabase, MissingDocumentIsNotAnError)
{
    // A missing document reads successfully, with exists false, the id taken from the path and
    // empty data.
    Result<DocumentSnapshot> read = await(document(QStringLiteral("nothing/here")).get());
    ASSERT_TRUE(read.ok()) << read.error().description.toStdString();
    EXPECT_FALSE(read.value().exists);
    EXPECT_EQ(read.value().id, QStringLiteral("here"));
    EXPECT_TRUE(read.value().data.isEmpty());
}

// Each add must give a different id of 20 ASCII letters and digits, and the document must be
// readable under the first id.
TEST_F(EmulatorDatabase, AddGivesAFreshTwentyCharacterId)
{
    CollectionReference tasks = collection(QStringLiteral("orgs/o1/personalTasks"));
    Result<QString> first = await(tasks.add({{"title", "one"}}));
    Result<QString> second = await(tasks.add({{"title", "two"}}));
    ASSERT_TRUE(first.ok() && second.ok());
    EXPECT_NE(first.value(), second.value());
    for (const QString &id : {first.value(), second.value()}) {
        EXPECT_EQ(id.size(), 20);
        for (QChar c : id)
            EXPECT_TRUE(c.isLetterOrNumber() && c.unicode() < 128) << id.toStdString();
    }
    Result<DocumentSnapshot> read = await(tasks.document(first.value()).value().get());
    ASSERT_TRUE(read.ok() && read.value().exists);
    EXPECT_EQ(read.value().data.value("title"), Value("one"));
}

TEST_F(EmulatorDatabase, SetReplacesAndMergeKeepsOtherFields)
{
    DocumentReference doc = document(QStringLiteral("orgs/o1/members/u1"));
    mustSet(doc.path(), {{"a", 1}, {"b", Map{{"x", 1}, {"y", 2}}}, {"c", "keep"}});

    // Status is empty on success and holds the error otherwise, hence ASSERT_FALSE. With merge, a
    // and b are replaced whole, so b loses y, while c stays and new is added.
    ASSERT_FALSE(await(doc.set({{"a", 2}, {"b", Map{{"x", 9}}}, {"new", true}}, SetOptions{true})));
    Map merged = await(doc.get()).value().data;
    // A merged key is replaced whole (b.y goes), untouched keys stay.
    EXPECT_EQ(merged, (Map{{"a", 2}, {"b", Map{{"x", 9}}}, {"c", "keep"}, {"new", true}}));

    // A plain set replaces the whole document. A null field is stored as a present key with a null
    // value.
    ASSERT_FALSE(await(doc.set({{"only", Value()}})));
    Map replaced = await(doc.get()).value().data;
    EXPECT_EQ(replaced, (Map{{"only", Value()}}));
    EXPECT_TRUE(replaced.contains("only") && replaced.value("only").isNull());
}

TEST_F(EmulatorDatabase, UpdateChangesNamedFieldsAndFailsOnMissingDocument)
{
    DocumentReference doc = document(QStringLiteral("orgs/o1/personalTasks/t1"));
    mustSet(doc.path(), {{"title", "write"}, {"done", false}, {"doneAt", 5}, {"odd key", 1}});

    // update sets only the named fields. A null value stores null rather than removing doneAt, and
    // a key containing a space works as a field name.
    ASSERT_FALSE(await(doc.update({{"done", true}, {"doneAt", Value()}, {"odd key", 2}})));
    EXPECT_EQ(await(doc.get()).value().data,
              (Map{{"title", "write"}, {"done", true}, {"doneAt", Value()}, {"odd key", 2}}));

    ASSERT_FALSE(await(doc.remove()));
    EXPECT_FALSE(await(doc.get()).value().exists);
    // After remove, update must fail with NotFound and must not recreate the document.
    Status failed = await(doc.update({{"done", false}}));
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->code, Error::NotFound) << failed->description.toStdString();
    // The failed update did not bring the document back.
    EXPECT_FALSE(await(doc.get()).value().exists);
    // Deleting what is gone is fine.
    EXPECT_FALSE(await(doc.remove()));
}

TEST_F(EmulatorDatabase, ABatchLandsWholeOrNotAtAll)
{
    CollectionReference tasks = collection(QStringLiteral("orgs/o1/personalTasks"));
    mustSet(tasks.path() + "/t1", {{"done", false}});
    // newDocument makes a reference with a fresh 20-character id without writing anything.
    const DocumentReference next = tasks.newDocument();
    EXPECT_EQ(next.id().size(), 20);
    EXPECT_NE(next.id(), tasks.newDocument().id());

    // One write of the batch is refused: none of it lands, and what the
    // listener showed at once goes again.
    QList<QuerySnapshot> seen;
    // The listener keeps every successful query snapshot. Waiting for one that is not from cache
    // ensures the server's view has arrived before the batch is sent.
    ListenerRegistration registration = tasks.addSnapshotListener(nullptr, [&](const Result<QuerySnapshot> &delivery) {
        if (delivery.ok())
            seen.append(delivery.value());
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !seen.isEmpty() && !seen.last().fromCache; }, 20000));
    WriteBatch refused;
    // The batch updates t1, creates next and updates gone. gone does not exist, so the server
    // refuses the whole batch with NotFound.
    refused.update(document(tasks.path() + "/t1"), {{"done", true}})
        .create(next, {{"done", false}})
        .update(document(tasks.path() + "/gone"), {{"done", true}});
    Status status = await(refused.commit());
    ASSERT_TRUE(status);
    EXPECT_EQ(status->code, Error::NotFound) << status->description.toStdString();
    const auto showedBoth = [&](const QuerySnapshot &snapshot) {
        return hasDoc(snapshot, "t1", true) && hasDoc(snapshot, next.id(), true);
    };
    // Before the refusal, the listener must have shown both local writes at once: t1 done and next
    // present.
    EXPECT_TRUE(std::any_of(seen.cbegin(), seen.cend(), showedBoth)) << "the batch was not shown at once";
    // Once no writes are pending, the latest snapshot must be back to t1 alone. The server still
    // holds t1 as not done and has no next.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !seen.last().hasPendingWrites; }, 20000));
    EXPECT_EQ(ids(seen.last()), QStringList{"t1"});
    EXPECT_EQ(await(document(tasks.path() + "/t1").get()).value().data.value("done"), Value(false));
    EXPECT_FALSE(await(next.get()).value().exists);

    // The same writes without the refused one land together.
    WriteBatch taken;
    taken.update(document(tasks.path() + "/t1"), {{"done", true}}).create(next, {{"done", false}});
    ASSERT_FALSE(await(taken.commit()));
    EXPECT_EQ(await(document(tasks.path() + "/t1").get()).value().data.value("done"), Value(true));
    EXPECT_TRUE(await(next.get()).value().exists);
    // A create of a document that exists is refused, outside any resend.
    Status exists = await(WriteBatch().create(next, {{"x", 1}}).commit());
    ASSERT_TRUE(exists);
    EXPECT_EQ(exists->code, Error::AlreadyExists) << exists->description.toStdString();
    EXPECT_EQ(await(next.get()).value().data, (Map{{"done", false}}));
    EXPECT_FALSE(await(WriteBatch().commit())) << "an empty batch is not an error";
    registration.remove();
}

TEST_F(EmulatorDatabase, ServerTimestampsAreFilledBySetMergeAndUpdate)
{
    DocumentReference doc = document(QStringLiteral("orgs/o1/agentMessages/m1"));
    // ServerTimestamp placeholders are filled at top level and inside a nested map, through set,
    // merge set and update.
    ASSERT_FALSE(await(doc.set({{"createdAt", ServerTimestamp{}}, {"reply", Map{{"text", "hi"}, {"at", ServerTimestamp{}}}}})));
    ASSERT_FALSE(await(doc.set({{"mergedAt", ServerTimestamp{}}}, SetOptions{true})));
    ASSERT_FALSE(await(doc.update({{"status", "done"}, {"resolvedAt", ServerTimestamp{}}})));
    Map data = await(doc.get()).value().data;
    for (const Value &stamp : {data.value("createdAt"), data.value("reply").toMap().value("at"),
                               data.value("mergedAt"), data.value("resolvedAt")}) {
        EXPECT_TRUE(stamp.isTimestamp());
        // 1600000000 seconds is only a lower bound, showing that each stamp is real.
        EXPECT_GT(stamp.toTimestamp().seconds, 1600000000);
    }
    EXPECT_EQ(data.value("reply").toMap().value("text"), Value("hi"));
    EXPECT_EQ(data.value("status"), Value("done"));
    // createdAt was written before resolvedAt, so it cannot be later.
    EXPECT_LE(data.value("createdAt").toTimestamp(), data.value("resolvedAt").toTimestamp());
}

TEST_F(EmulatorDatabase, ServerTimestampInsideAnArrayIsRefused)
{
    DocumentReference doc = document(QStringLiteral("a/b"));
    // A server timestamp inside an array is refused with InvalidArgument, and nothing is written.
    Status status = await(doc.set({{"list", Array{ServerTimestamp{}}}}));
    ASSERT_TRUE(status);
    EXPECT_EQ(status->code, Error::InvalidArgument);
    EXPECT_FALSE(await(doc.get()).value().exists);
}

TEST_F(EmulatorDatabase, TaskQueriesReturnTheirDocumentsInOrder)
{
    const QString tasks = QStringLiteral("orgs/o1/personalTasks/");
    struct Row { const char *id; const char *owner; int year; int quarter; bool done; Value doneAt; };
    // Most rows differ from open1 in one field, so each query's expected ids show which filter
    // kept out which row.
    const Row rows[] = {
        {"open1", "U", 2026, 4, false, Value()},
        {"open2", "U", 2026, 4, false, Value()},
        {"otherOwner", "V", 2026, 4, false, Value()},
        {"otherQuarter", "U", 2026, 3, false, Value()},
        {"otherYear", "U", 2025, 4, false, Value()},
        {"doneOld", "U", 2026, 4, true, qint64(900)},
        {"doneEdge", "U", 2026, 4, true, qint64(1000)},
        {"doneNew", "U", 2026, 4, true, qint64(3000)},
        {"doneMid", "U", 2026, 4, true, qint64(2000)},
        {"doneOther", "V", 2026, 4, true, qint64(2500)},
    };
    for (const Row &row : rows)
        mustSet(tasks + row.id, {{"ownerId", row.owner}, {"year", row.year}, {"quarter", row.quarter},
                                 {"done", row.done}, {"doneAt", row.doneAt}});

    // Records a failed query as a test failure and returns an empty list for it.
    auto idsOf = [](const Result<QuerySnapshot> &result) {
        EXPECT_TRUE(result.ok()) << (result.ok() ? "" : result.error().description.toStdString());
        return result.ok() ? ids(result.value()) : QStringList();
    };
    const Query mine = collection(QStringLiteral("orgs/o1/personalTasks"))
                           .whereEqualTo("ownerId", "U").whereEqualTo("year", 2026).whereEqualTo("quarter", 4);
    EXPECT_EQ(idsOf(await(mine.whereEqualTo("done", false).get())), (QStringList{"open1", "open2"}));
    // Filtering on doneAt >= 1000, descending, gives doneNew (3000), doneMid (2000) and doneEdge
    // (1000). doneOld at 900 is below the bound, and doneOther has owner V.
    EXPECT_EQ(idsOf(await(mine.whereEqualTo("done", true).whereGreaterThanOrEqualTo("doneAt", 1000)
                            .orderBy("doneAt", true).get())),
              (QStringList{"doneNew", "doneMid", "doneEdge"}));
    // Ascending, and the whole collection in document-name order.
    EXPECT_EQ(idsOf(await(mine.whereEqualTo("done", true).orderBy("doneAt").get())),
              (QStringList{"doneOld", "doneEdge", "doneMid", "doneNew"}));
    EXPECT_EQ(idsOf(await(collection(QStringLiteral("orgs/o1/personalTasks")).get())).size(), 10);
    // A filter on null finds the open tasks' null doneAt.
    EXPECT_EQ(idsOf(await(mine.whereEqualTo("doneAt", Value()).get())).size(), 2);
}

TEST_F(EmulatorDatabase, MessageAndCheckinQueries)
{
    mustSet("orgs/o1/agentMessages/m1", {{"toUserId", "U"}, {"status", "open"}});
    mustSet("orgs/o1/agentMessages/m2", {{"toUserId", "U"}, {"status", "done"}});
    mustSet("orgs/o1/agentMessages/m3", {{"toUserId", "V"}, {"status", "open"}});
    mustSet("orgs/o1/agentMessages/m4", {{"toUserId", "U"}, {"status", "open"}});
    // Two equality filters give m1 and m4 in document-name order. m2 is done and m3 is addressed
    // to V.
    Result<QuerySnapshot> messages = await(collection("orgs/o1/agentMessages")
                                               .whereEqualTo("toUserId", "U").whereEqualTo("status", "open").get());
    ASSERT_TRUE(messages.ok());
    ASSERT_EQ(messages.value().documents.size(), 2);
    EXPECT_EQ(messages.value().documents[0].id, "m1");
    EXPECT_EQ(messages.value().documents[1].id, "m4");

    mustSet("objectives/ob1", {{"orgId", "o1"}, {"year", 2026}, {"quarter", 4}, {"title", "Grow"}});
    mustSet("objectives/ob2", {{"orgId", "o1"}, {"year", 2026}, {"quarter", 3}, {"title", "Old"}});
    // kr2 is written before kr1, yet the subcollection reads kr1 first, with its full path.
    mustSet("objectives/ob1/keyResults/kr2", {{"title", "B"}});
    mustSet("objectives/ob1/keyResults/kr1", {{"title", "A"}});
    mustSet("checkins/c1", {{"orgId", "o1"}, {"year", 2026}, {"quarter", 4}, {"weekId", "2026-W51"}, {"krId", "kr1"}});
    mustSet("checkins/c2", {{"orgId", "o1"}, {"year", 2026}, {"quarter", 4}, {"weekId", "2026-W50"}, {"krId", "kr1"}});
    Result<QuerySnapshot> objectives = await(collection("objectives").whereEqualTo("orgId", "o1")
                                                 .whereEqualTo("year", 2026).whereEqualTo("quarter", 4).get());
    ASSERT_TRUE(objectives.ok());
    ASSERT_EQ(objectives.value().documents.size(), 1);
    Result<QuerySnapshot> keyResults = await(collection("objectives/ob1/keyResults").get());
    ASSERT_TRUE(keyResults.ok());
    ASSERT_EQ(keyResults.value().documents.size(), 2);
    EXPECT_EQ(keyResults.value().documents[0].id, "kr1");
    EXPECT_EQ(keyResults.value().documents[0].path, "objectives/ob1/keyResults/kr1");
    // The week filter picks c1 out of two check-ins that match on every other field.
    Result<QuerySnapshot> checkins = await(collection("checkins").whereEqualTo("orgId", "o1").whereEqualTo("year", 2026)
                                               .whereEqualTo("quarter", 4).whereEqualTo("weekId", "2026-W51").get());
    ASSERT_TRUE(checkins.ok());
    ASSERT_EQ(checkins.value().documents.size(), 1);
    EXPECT_EQ(checkins.value().documents[0].data.value("krId"), Value("kr1"));
}

// A write must have asked the token provider for a token at least once, without forcing a refresh.
TEST_F(EmulatorDatabase, CallsCarryTheProvidersToken)
{
    mustSet("a/b", {{"x", 1}});
    EXPECT_GE(provider->calls, 1);
    EXPECT_EQ(provider->forcedRefreshes, 0);
}

TEST_F(EmulatorDatabase, UnconfiguredDatabaseAnswersAnError)
{
    // The project id is cleared and the instance reset so the new config applies. A read must then
    // fail with FailedPrecondition.
    AppConfig config = AppConfig::current();
    config.projectId.clear();
    AppConfig::set(config);
    Database::resetInstance();
    Result<DocumentSnapshot> read = await(document("a/b").get());
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.error().code, Error::FailedPrecondition);
}
