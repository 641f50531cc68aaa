// The message store against the database emulator: the live query, its
// announcements, and the member's answers written back.
#include "StoreEmulator.h"

#include "MessageStore.h"
#include "StoreFixtures.h"
#include "RecordLists.h"

#include <QSignalSpy>

using docdb::Array;
using docdb::Map;
using docdb::Timestamp;
using docdb::Value;

namespace {

// Collection path for org1's messages; each test document's id is appended to it.
const QString messagesPath = QStringLiteral("orgs/org1/agentMessages/");

// Builds an open message to one member with its creation time in seconds. withFields lays the
// extra fields over these defaults, so a test can override the status or add a body.
Map message(const QString &to, qint64 createdSeconds, Map extra = {})
{
    const Map data{{"toUserId", to}, {"status", "open"}, {"title", "Hello"}, {"createdAt", Timestamp{createdSeconds, 0}}};
    return withFields(data, extra);
}

} // namespace

using MessageStoreEmulator = StoreEmulator;

TEST_F(MessageStoreEmulator, ListsOpenMessagesNewestFirstAndAnnouncesArrivals)
{
    StoreFixtures::RecordingNotifier notifier;
    // Only u1's open messages should list: "theirs" is for another member and "closed" has another
    // status. Creation times 3600 seconds apart put "newer" first.
    put(messagesPath + "older", message("u1", 1773000000));
    put(messagesPath + "newer", message("u1", 1773003600));
    put(messagesPath + "theirs", message("u2", 1773003600));
    put(messagesPath + "closed", message("u1", 1773003600, {{"status", "done"}}));

    MessageStore store;
    store.start("org1", "u1");
    ASSERT_TRUE(waitUntil([&] { return store.messages().size() == 2; }))
        << store.lastError().value_or("no error").toStdString();
    EXPECT_EQ(idsOf(store.messages()), (QStringList{"newer", "older"}));
    // Messages already present in the first snapshot are not announced.
    EXPECT_TRUE(notifier.notified.isEmpty());

    // A document added after the first snapshot reaches the store through the live query and is
    // announced exactly once.
    putElsewhere(messagesPath + "arrived", message("u1", 1773007200));
    ASSERT_TRUE(waitUntil([&] { return store.messages().size() == 3; }));
    EXPECT_EQ(store.messages().first().id, "arrived");
    EXPECT_EQ(notifier.notified, QStringList{"arrived"});

    // An edit is no arrival.
    putElsewhere(messagesPath + "older", message("u1", 1773000000, {{"body", "edited"}}));
    ASSERT_TRUE(waitUntil([&] { return store.messages().last().body == "edited"; }));
    EXPECT_EQ(notifier.notified, QStringList{"arrived"});

    // A new start takes its first snapshot as what was already there.
    store.start("org1", "u1");
    ASSERT_TRUE(waitUntil([&] { return store.messages().size() == 3; }));
    EXPECT_EQ(notifier.notified, QStringList{"arrived"});
}

TEST_F(MessageStoreEmulator, AnswersAreWrittenToTheMessage)
{
    // Three proposals: one with an id, one without, and one with empty text and an extra key,
    // which must survive the write back unchanged.
    const Array tasks{Map{{"id", "p1"}, {"text", "First"}}, Map{{"text", "No id"}}, Map{{"text", ""}, {"keep", 1}}};
    put(messagesPath + "m", message("u1", 1773000000, {{"tasks", tasks}, {"updatedAt", 5}}));
    MessageStore store;
    store.start("org1", "u1");
    // The message as the member saw it, parsed from the stored data; each write below is made
    // against this copy.
    const AgentMessage seen = *AgentMessage::fromDocument("m", read(messagesPath + "m").data);

    // The message is busy while its write is in flight.
    QSignalSpy busy(&store, &MessageStore::busyIdsChanged);
    // reply trims the text, and the id is busy as soon as the call returns, before the write
    // completes.
    auto reply = store.reply(seen, "  ok \n");
    EXPECT_EQ(store.busyIds(), QSet<QString>{"m"});
    await(std::move(reply));
    EXPECT_TRUE(store.busyIds().isEmpty());
    // One signal when the id became busy and one when it was cleared.
    EXPECT_EQ(busy.count(), 2);
    Map data = read(messagesPath + "m").data;
    // The reply is stored as the trimmed text with the Clock time in milliseconds, and updatedAt
    // becomes a server timestamp.
    EXPECT_EQ(data["reply"], Value(Map{{"text", "ok"}, {"at", Clock::nowMillis()}}));
    EXPECT_TRUE(data["updatedAt"].isTimestamp());

    // Text that trims to nothing writes nothing, so busyIds never changes and the signal count
    // stays at two.
    await(store.reply(seen, " \n "));
    EXPECT_EQ(busy.count(), 2);

    // The whole list goes back, the proposal without an id marked too.
    Array marked;
    // Each raw entry is marked against both parsed proposals, so whichever proposal it matches
    // gets its task id; an entry matching neither passes through unchanged.
    for (const Map &entry : seen.tasksRaw)
        marked.append(MessageStore::markProposalAdded(
            MessageStore::markProposalAdded(entry, seen.tasks[0], "task-1"), seen.tasks[1], "task-2"));
    // The caller's updatedAt value is replaced by a server timestamp.
    await(store.update(seen, {{"tasks", marked}, {"updatedAt", "mine"}}));
    data = read(messagesPath + "m").data;
    EXPECT_TRUE(data["updatedAt"].isTimestamp());
    const AgentMessage after = *AgentMessage::fromDocument("m", data);
    EXPECT_EQ(after.tasksRaw.size(), 3);
    EXPECT_EQ(after.tasksRaw[2], (Map{{"text", ""}, {"keep", 1}}));
    EXPECT_EQ(after.tasks[0].addedTaskId, QStringLiteral("task-1"));
    EXPECT_EQ(after.tasks[1].addedTaskId, QStringLiteral("task-2"));
    EXPECT_TRUE(after.pendingProposals().isEmpty());

    await(store.resolve(seen, "done"));
    data = read(messagesPath + "m").data;
    EXPECT_EQ(data["status"], Value("done"));
    EXPECT_TRUE(data["resolvedAt"].isTimestamp());
    // Resolving sets the status and resolvedAt but leaves the earlier reply as it was.
    EXPECT_EQ(data["reply"], Value(Map{{"text", "ok"}, {"at", Clock::nowMillis()}}));

    // A refused write keeps its reason and leaves the message not busy.
    AgentMessage gone = seen;
    // No document has this id, so the resolve is refused and nothing is created.
    gone.id = "gone";
    // Kept so the check below proves a new error was recorded, not one left from before.
    const auto before = store.lastError();
    await(store.resolve(gone, "dismissed"));
    EXPECT_TRUE(store.lastError());
    EXPECT_NE(store.lastError(), before);
    EXPECT_TRUE(store.busyIds().isEmpty());
    EXPECT_FALSE(read(messagesPath + "gone").exists);
}

TEST_F(MessageStoreEmulator, EachMessageStaysBusyUntilItsOwnWritesEnd)
{
    put(messagesPath + "a", message("u1", 1773000000));
    put(messagesPath + "b", message("u1", 1773000060));
    MessageStore store;
    store.start("org1", "u1");
    const AgentMessage a = *AgentMessage::fromDocument("a", read(messagesPath + "a").data);
    const AgentMessage b = *AgentMessage::fromDocument("b", read(messagesPath + "b").data);

    // Writes commit in the order they were made: when a's first write ends,
    // its second and b's are still in flight.
    std::optional<QSet<QString>> afterFirst;
    // QCoro::connect runs the lambda when the first reply finishes, capturing busyIds at that
    // moment.
    QCoro::connect(store.reply(a, "first"), &store, [&] { afterFirst = store.busyIds(); });
    auto second = store.reply(a, "second");
    auto other = store.reply(b, "other");
    EXPECT_EQ(store.busyIds(), (QSet<QString>{"a", "b"}));
    ASSERT_TRUE(waitUntil([&] { return afterFirst.has_value(); }));
    // a is still busy because its second write is pending, so finishing one write does not clear
    // an id that has others in flight.
    EXPECT_EQ(*afterFirst, (QSet<QString>{"a", "b"}));
    await(std::move(second));
    await(std::move(other));
    EXPECT_TRUE(store.busyIds().isEmpty());
    // None of the three writes failed.
    EXPECT_FALSE(store.lastError());
}
