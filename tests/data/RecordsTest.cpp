// The records read from documents: defaults, which documents are skipped, and
// the ids built from them.
#include "AgentMessage.h"
#include "Checkin.h"
#include "KeyResult.h"
#include "MirvonDraft.h"
#include "Org.h"

#include <gtest/gtest.h>

#include <limits>

using docdb::Array;
using docdb::Map;
using docdb::Timestamp;
using docdb::Value;

namespace {

// A document fromDocument must skip, with the reason printed when it is not skipped.
struct Malformed
{
    const char *why;
    Map data;
};

// Reads under the id "m1" and fails the test when the document is skipped. It then returns a
// default message so the caller's checks still run.
AgentMessage readMessage(const Map &data)
{
    auto message = AgentMessage::fromDocument(QStringLiteral("m1"), data);
    EXPECT_TRUE(message.has_value());
    return message.value_or(AgentMessage{});
}

} // namespace

// Only a missing status or the exact text "open" is accepted. The check is case-sensitive, and
// null, number and list statuses are skipped.
TEST(AgentMessageRecord, OnlyOpenOrStatuslessDocumentsAreMessages)
{
    EXPECT_TRUE(AgentMessage::fromDocument("m", {}).has_value());
    EXPECT_TRUE(AgentMessage::fromDocument("m", {{"status", "open"}}).has_value());
    const Malformed skipped[] = {
        {"done", {{"status", "done"}}},
        {"dismissed", {{"status", "dismissed"}}},
        {"capital", {{"status", "Open"}}},
        {"null", {{"status", nullptr}}},
        {"number", {{"status", 1}}},
        {"list", {{"status", Array{"open"}}}},
    };
    for (const Malformed &c : skipped)
        EXPECT_FALSE(AgentMessage::fromDocument("m", c.data).has_value()) << c.why;
}

TEST(AgentMessageRecord, DefaultsForMissingOrMistypedFields)
{
    const AgentMessage bare = readMessage({{"from", ""}, {"title", 3}, {"taskId", 9}});
    EXPECT_EQ(bare.id, "m1");
    EXPECT_EQ(bare.from, "agent");
    EXPECT_EQ(bare.kind, "update");
    EXPECT_EQ(bare.title, "");
    EXPECT_EQ(bare.body, "");
    EXPECT_FALSE(bare.taskId);
    EXPECT_FALSE(bare.createdAtMillis);
    EXPECT_EQ(readMessage({{"kind", ""}}).kind, "");
    EXPECT_EQ(readMessage({{"from", "brain"}, {"taskId", "t1"}}).taskId, QStringLiteral("t1"));

    // Seconds times 1000 plus the nanoseconds cut to whole milliseconds: 1700000000 * 1000 +
    // 999999999 / 1000000 = 1700000000999, with no rounding up.
    EXPECT_EQ(readMessage({{"createdAt", Timestamp{1700000000, 999999999}}}).createdAtMillis, 1700000000999);
    // A plain integer is no Timestamp, so there is no creation time.
    EXPECT_FALSE(readMessage({{"createdAt", qint64(1700000000000)}}).createdAtMillis);
    // Creation times past what milliseconds can hold stay at the ends.
    EXPECT_EQ(readMessage({{"createdAt", Timestamp{10'000'000'000'000'000, 0}}}).createdAtMillis,
              std::numeric_limits<qint64>::max());
    EXPECT_EQ(readMessage({{"createdAt", Timestamp{-10'000'000'000'000'000, 0}}}).createdAtMillis,
              std::numeric_limits<qint64>::min());
}

// A link needs a map with non-empty text "url", an http or https scheme, a host and no spaces. A
// missing label takes the url, and an empty label is kept.
TEST(AgentMessageRecord, LinksAreAbsoluteHttpUrlsWithAHost)
{
    struct Case
    {
        const char *why;
        Value link;
        std::optional<QString> label; // none: no link
    };
    const Case cases[] = {
        {"no label takes the url", Map{{"url", "https://example.com/a?b=1"}}, "https://example.com/a?b=1"},
        {"empty label stays", Map{{"url", "http://example.com"}, {"label", ""}}, ""},
        {"label", Map{{"url", "https://example.com"}, {"label", "Open"}}, "Open"},
        {"empty url", Map{{"url", ""}, {"label", "x"}}, std::nullopt},
        {"no url", Map{{"label", "x"}}, std::nullopt},
        {"url not text", Map{{"url", 5}}, std::nullopt},
        {"not a map", Value("https://example.com"), std::nullopt},
        {"javascript", Map{{"url", "javascript:alert(1)"}}, std::nullopt},
        {"file", Map{{"url", "file:///etc/passwd"}}, std::nullopt},
        {"relative", Map{{"url", "/orgs/o1"}}, std::nullopt},
        {"no host", Map{{"url", "https:///path"}}, std::nullopt},
        {"other scheme", Map{{"url", "mirvon://open"}}, std::nullopt},
        {"spaces", Map{{"url", "https://exa mple.com"}}, std::nullopt},
    };
    for (const Case &c : cases) {
        const AgentMessage message = readMessage({{"link", c.link}});
        ASSERT_EQ(message.link.has_value(), c.label.has_value()) << c.why;
        if (c.label) {
            EXPECT_EQ(message.link->label, *c.label) << c.why;
            // "http" as a prefix admits both http and https.
            EXPECT_TRUE(message.link->url.scheme().startsWith("http")) << c.why;
        }
    }
}

// A reply needs non-empty text, kept untrimmed. "at" is cut toward zero (12.9 gives 12). Text
// "12", and 1e19, which is past what qint64 holds, both give 0 rather than a clamped value.
TEST(AgentMessageRecord, RepliesNeedTextAndCutTheirTime)
{
    EXPECT_FALSE(readMessage({{"reply", Map{{"text", ""}, {"at", 4}}}}).reply);
    EXPECT_FALSE(readMessage({{"reply", "ok"}}).reply);
    EXPECT_EQ(readMessage({{"reply", Map{{"text", "ok"}}}}).reply, (AgentMessage::Reply{"ok", 0}));
    EXPECT_EQ(readMessage({{"reply", Map{{"text", " ok "}, {"at", 42}}}}).reply, (AgentMessage::Reply{" ok ", 42}));
    EXPECT_EQ(readMessage({{"reply", Map{{"text", "ok"}, {"at", 12.9}}}}).reply, (AgentMessage::Reply{"ok", 12}));
    EXPECT_EQ(readMessage({{"reply", Map{{"text", "ok"}, {"at", "12"}}}}).reply, (AgentMessage::Reply{"ok", 0}));
    EXPECT_EQ(readMessage({{"reply", Map{{"text", "ok"}, {"at", 1e19}}}}).reply, (AgentMessage::Reply{"ok", 0}));
}

// tasksRaw keeps all three maps, but only entries with non-empty text become proposals, so p2 is
// dropped. An entry without an id takes its text as id, with hasOwnId false. Tags with one
// non-text entry become empty, and a non-boolean "today" reads as false. p3's addedTaskId takes it
// out of pendingProposals, leaving only "A".
TEST(AgentMessageRecord, ProposalsKeepTheRawListWhole)
{
    const Array tasks{
        Map{{"text", "A"}, {"tags", Array{"x", 2}}, {"today", "yes"}},
        Map{{"id", "p2"}, {"text", ""}},
        Map{{"id", "p3"}, {"text", "C"}, {"addedTaskId", "t9"}, {"today", true}, {"tags", Array{"g"}},
            {"dueDate", "2026-03-01"}, {"priority", "high"}, {"effort", "quick"}, {"description", "d"}},
    };
    const AgentMessage message = readMessage({{"tasks", tasks}});
    ASSERT_EQ(message.tasksRaw.size(), 3);
    EXPECT_EQ(message.tasksRaw[1], (Map{{"id", "p2"}, {"text", ""}}));
    ASSERT_EQ(message.tasks.size(), 2);
    EXPECT_EQ(message.tasks[0].id, "A");
    EXPECT_TRUE(message.tasks[0].tags.isEmpty());
    EXPECT_FALSE(message.tasks[0].today);
    // Aggregate order: id, text, description, dueDate, tags, priority, effort, today, addedTaskId,
    // hasOwnId.
    const AgentMessage::Proposal full{"p3", "C", "d", "2026-03-01", {"g"}, "high", "quick", true, "t9", true};
    EXPECT_EQ(message.tasks[1], full);
    EXPECT_FALSE(message.tasks[0].hasOwnId);
    ASSERT_EQ(message.pendingProposals().size(), 1);
    EXPECT_EQ(message.pendingProposals()[0].id, "A");

    // One entry that is no map spoils the whole list.
    const AgentMessage mixed = readMessage({{"tasks", Array{Map{{"text", "A"}}, "B"}}});
    // Both the raw list and the proposals are empty, not just the bad entry.
    EXPECT_TRUE(mixed.tasksRaw.isEmpty());
    EXPECT_TRUE(mixed.tasks.isEmpty());
    // An empty added id still counts as added.
    EXPECT_TRUE(readMessage({{"tasks", Array{Map{{"text", "A"}, {"addedTaskId", ""}}}}}).pendingProposals().isEmpty());
}

// The extra "note" changes only the raw map, so the parsed messages compare equal. A changed title
// does not.
TEST(AgentMessageRecord, EqualityLeavesOutTheRawList)
{
    const Map data{{"title", "t"}, {"tasks", Array{Map{{"text", ""}}}}};
    Map grown = data;
    grown.insert("tasks", Array{Map{{"text", ""}, {"note", 1}}});
    EXPECT_EQ(readMessage(data), readMessage(grown));
    Map retitled = data;
    retitled.insert("title", "u");
    EXPECT_NE(readMessage(data), readMessage(retitled));
}

TEST(AgentMessageRecord, AgeText)
{
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(1700000000000);
    struct Case
    {
        qint64 agoMillis;
        const char *text;
    };
    // Future times and anything under a minute read "just now". Minutes are cut down, so
    // 59m59.999s is "59m". Hours round to nearest, half up: 89m is "1h" and 90m is "2h". 23h30m
    // rounds to 24h and so reads "1d". Days also round: 36h is "2d" and 35h29m is "1d".
    const Case cases[] = {
        {-120000, "just now"}, {59999, "just now"},   {60000, "1m ago"},       {59 * 60000 + 59999, "59m ago"},
        {60 * 60000, "1h ago"}, {89 * 60000, "1h ago"}, {90 * 60000, "2h ago"}, {23 * 3600000 + 29 * 60000, "23h ago"},
        {23 * 3600000 + 30 * 60000, "1d ago"}, {36 * 3600000, "2d ago"}, {35 * 3600000 + 29 * 60000, "1d ago"},
    };
    for (const Case &c : cases) {
        AgentMessage message;
        message.createdAtMillis = now.toMSecsSinceEpoch() - c.agoMillis;
        EXPECT_EQ(message.ageText(now), QString::fromLatin1(c.text)) << c.agoMillis;
    }
    // Without a creation time there is no age text.
    EXPECT_FALSE(AgentMessage{}.ageText(now));
}

TEST(KeyResultRecord, TitleRequiredTeamFallsBackToTheObjective)
{
    const auto read = [](const Map &data) {
        // The last three arguments are the objective's id, title and team, given to every read.
        return KeyResult::fromDocument("kr1", data, "o1", "Objective", "growth");
    };
    // A title of one space is kept untrimmed. An empty team is kept, while a non-text team falls
    // back to "growth" and a non-text ownerId gives none.
    EXPECT_EQ(read({{"title", " "}}), (KeyResult{"kr1", "o1", "Objective", " ", "growth", std::nullopt}));
    EXPECT_EQ(read({{"title", "T"}, {"team", ""}, {"ownerId", "u1"}}),
              (KeyResult{"kr1", "o1", "Objective", "T", "", "u1"}));
    EXPECT_EQ(read({{"title", "T"}, {"team", 4}, {"ownerId", 4}}),
              (KeyResult{"kr1", "o1", "Objective", "T", "growth", std::nullopt}));
    const Malformed skipped[] = {{"empty title", {{"title", ""}}},
                                 {"no title", {{"team", "x"}}},
                                 {"number title", {{"title", 3}}},
                                 {"null title", {{"title", nullptr}}}};
    for (const Malformed &c : skipped)
        EXPECT_FALSE(read(c.data)) << c.why;
}

TEST(CheckinRecord, ConfidenceFromTheListExactly)
{
    EXPECT_EQ(Checkin::confidences(), (QStringList{"green", "amber", "red"}));
    // An empty krId is accepted, but a missing or number one is skipped. Confidence must match the
    // list exactly, case included. A non-text note becomes empty, and a non-text authorId gives
    // none.
    EXPECT_EQ(Checkin::fromDocument({{"krId", ""}, {"confidence", "red"}}), (Checkin{"", "red", "", std::nullopt}));
    EXPECT_EQ(Checkin::fromDocument({{"krId", "k"}, {"confidence", "green"}, {"note", "n"}, {"authorId", "u"}}),
              (Checkin{"k", "green", "n", "u"}));
    EXPECT_EQ(Checkin::fromDocument({{"krId", "k"}, {"confidence", "amber"}, {"note", 1}, {"authorId", 2}}),
              (Checkin{"k", "amber", "", std::nullopt}));
    const Malformed skipped[] = {
        {"capital", {{"krId", "k"}, {"confidence", "Green"}}},
        {"unknown", {{"krId", "k"}, {"confidence", "blue"}}},
        {"no confidence", {{"krId", "k"}}},
        {"number krId", {{"krId", 7}, {"confidence", "red"}}},
        {"no krId", {{"confidence", "red"}}},
    };
    for (const Malformed &c : skipped)
        EXPECT_FALSE(Checkin::fromDocument(c.data)) << c.why;
}

TEST(CheckinRecord, DocumentIdsJoinThePartsAsTheyAre)
{
    // Parts are joined with "__" and the quarter is written as year, "q", quarter. Nothing is
    // escaped, so an empty team leaves four underscores in a row.
    EXPECT_EQ(Checkin::documentId("org1", "growth", 2026, 1, "W3", "kr7"), "org1__growth__2026q1__W3__kr7");
    EXPECT_EQ(Checkin::teamWeekKey("org1", "growth", 2026, 1, "W3"), "org1__growth__2026q1__W3");
    EXPECT_EQ(Checkin::krQuarterKey("org1", "kr7", 2026, 1), "org1__kr7__2026q1");
    EXPECT_EQ(Checkin::documentId("org1", "", 2026, 1, "W3", "kr7"), "org1____2026q1__W3__kr7");
}

TEST(OrgRecord, NameFallsBackToTheId)
{
    // A missing or non-text name falls back to the id, but an empty name is kept. A non-text
    // allowedDomain gives none.
    EXPECT_EQ(Org::fromDocument("o7", {}), (Org{"o7", "o7", std::nullopt}));
    EXPECT_EQ(Org::fromDocument("o7", {{"name", ""}, {"allowedDomain", "a.io"}}), (Org{"o7", "", "a.io"}));
    EXPECT_EQ(Org::fromDocument("o7", {{"name", 5}, {"allowedDomain", 5}}), (Org{"o7", "o7", std::nullopt}));
    // A missing domain and a null QString hash differently.
    EXPECT_NE(qHash(Org{"o", "n", std::nullopt}), qHash(Org{"o", "n", QString()}));
}

TEST(DraftRecord, MarkdownMustBeText)
{
    EXPECT_EQ(MirvonDraft::documentId("o1", "u1", "2025-03-07"), "o1__u1__standup__2025-03-07");
    // Empty markdown still gives a draft of type "standup" on the date passed in. Number, missing
    // and null markdown give none.
    EXPECT_EQ(MirvonDraft::fromDocument({{"markdown", ""}}, "2025-03-07"), (MirvonDraft{"standup", "2025-03-07", ""}));
    const Malformed none[] = {{"number", {{"markdown", 4}}}, {"missing", {{"text", "x"}}}, {"null", {{"markdown", nullptr}}}};
    for (const Malformed &c : none)
        EXPECT_FALSE(MirvonDraft::fromDocument(c.data, "2025-03-07")) << c.why;
}
