// The OKR store against the database emulator: the quarter's key results,
// this week's check-ins and the check-in write.
#include "StoreEmulator.h"

#include "OKRStore.h"
#include "RecordLists.h"

using docdb::Map;
using docdb::Value;

namespace {

// An objective document for one org and quarter; extra fields such as title or team are merged in.
Map objective(const QString &org, int year, int quarter, Map extra = {})
{
    return withFields({{"orgId", org}, {"year", year}, {"quarter", quarter}}, extra);
}

} // namespace

using OKRStoreEmulator = StoreEmulator;

TEST_F(OKRStoreEmulator, ReadsTheQuartersKeyResultsInTitleOrder)
{
    // Only org1's objectives for the first quarter of 2026 count, so "old" and "other" and their
    // key results stay out. The key result "kbad" has an empty title and is dropped too.
    put("objectives/ob", objective("org1", 2026, 1, {{"title", "Beta"}, {"team", "growth"}}));
    put("objectives/oa", objective("org1", 2026, 1, {{"title", "alpha"}}));
    put("objectives/on", objective("org1", 2026, 1));
    put("objectives/oa2", objective("org1", 2026, 1, {{"title", "alpha"}}));
    put("objectives/old", objective("org1", 2025, 4, {{"title", "Old"}}));
    put("objectives/other", objective("org2", 2026, 1, {{"title", "Other"}}));
    put("objectives/ob/keyResults/kb", {{"title", "Grow"}, {"ownerId", "u1"}});
    put("objectives/ob/keyResults/kbteam", {{"title", "Hire"}, {"team", ""}});
    put("objectives/ob/keyResults/kbad", {{"title", ""}});
    put("objectives/oa/keyResults/ka-z", {{"title", "z"}});
    put("objectives/oa2/keyResults/ka-m", {{"title", "m"}});
    put("objectives/on/keyResults/kn", {{"title", "untitled objective"}});
    put("objectives/old/keyResults/kold", {{"title", "old"}});
    put("objectives/other/keyResults/kother", {{"title", "other"}});

    OKRStore store;
    store.start("org1", "u1", QStringLiteral("Ana"));
    ASSERT_TRUE(waitUntil([&] { return store.loaded(); }));
    // Ordered by objective title, compared by case, so the untitled objective comes first and
    // "Beta" precedes "alpha"; ties between the two "alpha" objectives follow their key results, m
    // before z.
    EXPECT_EQ(idsOf(store.keyResults()), (QStringList{"kn", "kb", "kbteam", "ka-m", "ka-z"}));
    // The objective's title and team fill in beside the key result's own fields; kb has no team,
    // so it takes "growth" from its objective.
    EXPECT_EQ(store.keyResults()[1], (KeyResult{"kb", "ob", "Beta", "Grow", "growth", "u1"}));
    // An explicit empty team on the key result is kept instead of the objective's.
    EXPECT_EQ(store.keyResults()[2].team, "");
    // An objective without a title gives an empty objectiveTitle, which is why its key result
    // sorts first.
    EXPECT_EQ(store.keyResults()[0].objectiveTitle, "");
}

TEST_F(OKRStoreEmulator, NoObjectivesStillLoads)
{
    OKRStore store;
    // With no objectives at all the load must still end with loaded set rather than wait forever.
    store.start("org1", "u1", std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return store.loaded(); }));
    EXPECT_TRUE(store.keyResults().isEmpty());
}

TEST_F(OKRStoreEmulator, ListensToThisWeeksCheckins)
{
    // 2026-03-11 is in W10 of the first quarter (W1 starts Monday 5 January).
    const Map base{{"orgId", "org1"}, {"year", 2026}, {"quarter", 1}, {"weekId", "W10"}, {"confidence", "green"}};
    Map mine = base;
    mine.insert("krId", "k1");
    Map lastWeek = base;
    lastWeek.insert("krId", "k2");
    lastWeek.insert("weekId", "W9");
    Map otherOrg = base;
    otherOrg.insert("krId", "k3");
    otherOrg.insert("orgId", "org2");
    // Only the check-in for org1 in the current week should be heard; last week's and the other
    // org's are filtered out.
    put("checkins/a", mine);
    put("checkins/b", lastWeek);
    put("checkins/c", otherOrg);

    OKRStore store;
    store.start("org1", "u1", std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return store.checkins().contains("k1"); }))
        << store.lastError().value_or("no error").toStdString();
    // checkins() is keyed by key result id.
    EXPECT_EQ(store.checkins().keys(), QStringList{"k1"});
}

TEST_F(OKRStoreEmulator, ACheckinSavedTwiceKeepsItsCreationTime)
{
    const KeyResult keyResult{"kr7", "o1", "Objective", "Grow", "growth", std::nullopt};
    // The document id joins org, team, quarter and week with the key result id, so any check-in on
    // the same key result and week lands on this one document.
    const QString path = "checkins/org1__growth__2026q1__W10__kr7";
    OKRStore first;
    first.start("org1", "u1", QStringLiteral("Ana"));
    await(first.checkIn(keyResult, "amber", "  slipping \n"));
    const Map once = read(path).data;
    EXPECT_EQ(once.keys(), (QStringList{"authorId", "authorName", "confidence", "createdAt", "krId", "krQuarterKey",
                                        "note", "objId", "orgId", "quarter", "teamId", "teamWeekKey", "updatedAt",
                                        "weekId", "year"}));
    // Two composite keys: team with quarter and week, and key result with quarter, the quarter
    // written as 2026q1.
    EXPECT_EQ(once["teamWeekKey"], Value("org1__growth__2026q1__W10"));
    EXPECT_EQ(once["krQuarterKey"], Value("org1__kr7__2026q1"));
    EXPECT_EQ(once["teamId"], Value("growth"));
    EXPECT_EQ(once["year"], Value(2026));
    EXPECT_EQ(once["quarter"], Value(1));
    EXPECT_EQ(once["objId"], Value("o1"));
    // The note is trimmed before it is stored.
    EXPECT_EQ(once["note"], Value("slipping"));
    EXPECT_EQ(once["authorName"], Value("Ana"));
    ASSERT_TRUE(once["createdAt"].isTimestamp());

    // A short pause so the second write's updatedAt is strictly later than the first.
    QThread::msleep(20);
    OKRStore second;
    second.start("org1", "u2", std::nullopt);
    // Another author and a note that trims to empty overwrite the document, yet createdAt from the
    // first write must survive.
    await(second.checkIn(keyResult, "red", " \n "));
    const Map twice = read(path).data;
    EXPECT_EQ(twice["createdAt"], once["createdAt"]);
    EXPECT_GT(twice["updatedAt"].toTimestamp(), once["updatedAt"].toTimestamp());
    EXPECT_EQ(twice["confidence"], Value("red"));
    EXPECT_EQ(twice["note"], Value(""));
    EXPECT_EQ(twice["authorId"], Value("u2"));
    // With no display name passed, the author name is stored as null, replacing the earlier name.
    EXPECT_EQ(twice["authorName"], Value(nullptr));

    // Outside the confidence list nothing is written.
    await(second.checkIn(keyResult, "Green", "x"));
    // Confidence values match by case: "Green" is refused and the document keeps "red".
    EXPECT_EQ(read(path).data["confidence"], Value("red"));
}

TEST_F(OKRStoreEmulator, ATeamThatIsNoValidIdFailsTheWrite)
{
    OKRStore store;
    store.start("org1", "u1", std::nullopt);
    // A team with slashes would add path segments to the document id; the write must be refused
    // before anything is stored.
    const KeyResult sneaky{"kr7", "o1", "O", "T", "x/../../objectives", std::nullopt};
    await(store.checkIn(sneaky, "green", ""));
    EXPECT_TRUE(store.lastError().value_or("").contains("path segment")) << store.lastError().value_or("none").toStdString();
    // Neither the check-ins nor the objectives collection gained a document.
    EXPECT_TRUE(readAll("checkins").isEmpty());
    EXPECT_TRUE(readAll("objectives").isEmpty());
}

TEST_F(OKRStoreEmulator, FailedReadsKeepTheDataAndSayWhy)
{
    put("objectives/o", objective("org1", 2026, 1, {{"title", "O"}}));
    put("objectives/o/keyResults/k", {{"title", "K"}});
    OKRStore store;
    // failing makes the emulator's reads fail: the load ends with an error and no key results, and
    // loaded still turns true.
    provider.failing = true;
    store.start("org1", "u1", std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return store.loaded(); }));
    EXPECT_TRUE(store.keyResults().isEmpty());
    EXPECT_TRUE(store.lastError());

    // A failed check-in read writes nothing.
    await(store.checkIn(KeyResult{"k", "o", "O", "K", "t", std::nullopt}, "green", ""));
    provider.failing = false;
    EXPECT_TRUE(readAll("checkins").isEmpty());
}

TEST_F(OKRStoreEmulator, ALoadOvertakenByStopOrAnotherStartPublishesNothing)
{
    put("objectives/o", objective("org1", 2026, 1, {{"title", "O"}}));
    put("objectives/o/keyResults/k", {{"title", "K"}});
    put("objectives/p", objective("org2", 2026, 1, {{"title", "P"}}));
    put("objectives/p/keyResults/kp", {{"title", "KP"}});
    // Two loads of the same reads started later: once they are done, the
    // abandoned load has had its answers too.
    const auto settle = [&] {
        for (int round = 0; round < 2; ++round) {
            OKRStore probe;
            probe.start("org1", "u1", std::nullopt);
            // An ASSERT inside the lambda returns only from the lambda, not from the test.
            ASSERT_TRUE(waitUntil([&] { return probe.loaded(); }));
        }
    };

    OKRStore store;
    store.start("org1", "u1", std::nullopt);
    // stop right after start: the load's replies still arrive but must neither fill keyResults nor
    // set loaded.
    store.stop();
    settle();
    EXPECT_TRUE(store.keyResults().isEmpty());
    EXPECT_FALSE(store.loaded());

    store.start("org1", "u1", std::nullopt);
    // The second start overtakes the first, so only org2's key result may appear, even once the
    // org1 load has answered.
    store.start("org2", "u1", std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return store.loaded(); }));
    settle();
    EXPECT_EQ(idsOf(store.keyResults()), QStringList{"kp"});
}
