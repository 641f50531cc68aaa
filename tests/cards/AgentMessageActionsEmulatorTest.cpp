// The message list's actions through the real task and message stores over
// the database emulator: the tasks made from proposals, the message
// documents written back, and the cases where clicks come faster than the
// writes.
#include "StoreEmulator.h"

#include "CardsFixtures.h"

#include "AgentMessageActions.h"
#include "AgentMessageCard.h"
#include "AgentMessageList.h"
#include "MessageStore.h"
#include "ProposedTaskRow.h"
#include "ReplyField.h"
#include "SmallButton.h"
#include "StoreFixtures.h"
#include "SymbolButton.h"
#include "TaskStore.h"

#include <QTest>

using docdb::Array;
using docdb::Map;
using docdb::Value;
using CardsFixtures::messageData;
using CardsFixtures::proposal;
using CardsFixtures::with;

namespace {

// The trailing slash lets a message id be appended directly; SetUp chops it off to get the
// collection's path.
const QString messagesPath = QStringLiteral("orgs/org1/agentMessages/");
const QString tasksPath = QStringLiteral("orgs/org1/personalTasks");

// Real task and message stores, started for org1 and user u1 against the database emulator, shared
// by every test here.
class MessageActions : public StoreEmulator
{
protected:
    void SetUp() override
    {
        StoreEmulator::SetUp();
        // Both stores are started before any test writes.
        tasks.start("org1", "u1");
        inbox.start("org1", "u1");
        // The tests write at once.
        waitUntilTheServiceHasTheListens(messagesPath.chopped(1));
    }
    void TearDown() override
    {
        // Both stores let go of the emulator before the base class tears it down.
        tasks.stop();
        inbox.detach();
        StoreEmulator::TearDown();
    }

    // Writes the message and waits for the store to list it.
    void deliver(const QString &id, const Map &data)
    {
        put(messagesPath + id, data);
        // On a timeout the failure prints the inbox's last error, or nothing when it has none.
        ASSERT_TRUE(waitUntil([&] { return current(id).has_value(); })) << inbox.lastError().value_or("").toStdString();
    }
    // Looks the message up by id in the store's current list. It returns nullopt while the
    // listener has not yet brought the message in.
    std::optional<AgentMessage> current(const QString &id) const
    {
        for (const AgentMessage &m : inbox.messages()) {
            if (m.id == id)
                return m;
        }
        return std::nullopt;
    }
    // Every write made so far has reached the server once a later one has:
    // writes commit in order.
    void drainWrites() { put(QStringLiteral("barrier/b"), {{"n", 1}}); }
    // Waits until no proposal of the message is being added and its writes
    // have ended, then until the server has them all.
    void settle(const QString &id, AgentMessageActions *actions)
    {
        // A click only starts an add, so waiting on the click alone is not enough. This waits
        // until the message has no proposal being added and no write of its own in flight, then
        // drains.
        ASSERT_TRUE(waitUntil([&] { return actions->adding(id).isEmpty() && !inbox.isBusy(id); }));
        drainWrites();
    }
    QList<Map> storedTasks() const
    {
        QList<Map> list;
        // Reads every document in the personal tasks collection, whatever created it.
        for (const docdb::DocumentSnapshot &d : readAll(tasksPath))
            list.append(d.data);
        return list;
    }
    static Array storedEntries(const Map &message) { return message.value("tasks").toArray(); }
    // The tests treat an empty result as an entry that is not marked added.
    static QString addedId(const Value &entry) { return entry.toMap().value("addedTaskId").toString(); }

    TaskStore tasks;
    MessageStore inbox;
};

TEST_F(MessageActions, AddingAProposalMakesItsTaskAndMarksOnlyItsEntry)
{
    // The third entry has no text; the card shows only three proposal rows. The others carry
    // fields of every value type, to check that they come back unchanged.
    const Array entries{
        proposal("p1", "Own the trial scoring",
                 {{"tags", Array{"Growth", "#ops", "growth"}},
                  {"dueDate", "2026-03-12"},
                  {"today", true},
                  {"description", "Nobody owns it"},
                  {"priority", "high"},
                  {"effort", "quick"},
                  {"addedAt", "stale"},
                  {"source", Map{{"agent", "brain"}, {"run", 42}}}}),
        proposal("p2", "Reply to Sam", {{"score", 2.5}, {"seen", docdb::Timestamp{1773000000, 5000}}, {"gone", nullptr}}),
        Map{{"note", "an entry without text"}, {"n", 7}},
        proposal("p1x", "Another", {{"tags", Array{1, true}}}),
    };
    // `custom` must survive the write, and the plain number in `updatedAt` must be replaced by a
    // timestamp.
    const Map data = messageData({{"tasks", entries}, {"custom", Map{{"keep", true}}}, {"updatedAt", 5}});
    deliver("m", data);
    AgentMessageList list(&inbox, &tasks);
    CardsFixtures::showAt(list, 352);
    AgentMessageCard *card = list.card("m");
    ASSERT_NE(card, nullptr);
    ASSERT_EQ(card->proposalRows().size(), 3);

    QTest::mouseClick(card->proposalRows()[0]->addButton(), Qt::LeftButton);
    settle("m", list.actions());

    const QList<Map> made = storedTasks();
    ASSERT_EQ(made.size(), 1);
    const Map &task = made[0];
    EXPECT_EQ(task["text"], Value("Own the trial scoring"));
    // The tags are normalised: "Growth", "#ops" and "growth" become "growth" and "ops". That means
    // lower case, the '#' dropped, and duplicates removed with first-seen order kept.
    EXPECT_EQ(task["tags"], Value(Array{"growth", "ops"}));
    EXPECT_EQ(task["dueDate"], Value("2026-03-12"));
    // `today: true` becomes the test clock's day in todayDate, with a todayCount of 1.
    EXPECT_EQ(task["todayDate"], Value("2026-03-11"));
    EXPECT_EQ(task["todayCount"], Value(1));
    // Fields the proposal does not have get their defaults: no repeat, null link and verdict, no
    // subtasks, owned by the signed-in user, not done.
    EXPECT_EQ(task["repeat"], Value("none"));
    EXPECT_EQ(task["link"], Value(nullptr));
    EXPECT_EQ(task["linkVerdict"], Value(nullptr));
    EXPECT_EQ(task["subtasks"], Value(Array{}));
    EXPECT_EQ(task["description"], Value("Nobody owns it"));
    EXPECT_EQ(task["priority"], Value("high"));
    EXPECT_EQ(task["effort"], Value("quick"));
    EXPECT_EQ(task["ownerId"], Value("u1"));
    EXPECT_EQ(task["done"], Value(false));

    const Map stored = read(messagesPath + "m").data;
    const Array written = storedEntries(stored);
    ASSERT_EQ(written.size(), 4);
    // Only the added entry changes. It gains the new task's id, and its stale addedAt is
    // overwritten with the clock's time. The other three entries, including the one without text,
    // must come back exactly as written.
    Map expectedFirst = entries[0].toMap();
    const QString taskId = addedId(written[0]);
    EXPECT_FALSE(taskId.isEmpty());
    expectedFirst.insert("addedTaskId", taskId);
    expectedFirst.insert("addedAt", Clock::nowMillis());
    EXPECT_EQ(written[0], Value(expectedFirst));
    EXPECT_EQ(written[1], entries[1]);
    EXPECT_EQ(written[2], entries[2]);
    EXPECT_EQ(written[3], entries[3]);
    EXPECT_TRUE(stored["updatedAt"].isTimestamp());
    // The message's other fields are left as delivered.
    for (const char *key : {"custom", "title", "status", "from", "kind", "createdAt", "toUserId"})
        EXPECT_EQ(stored[key], data[key]) << key;

    // The card shows the mark once the store has the write.
    ASSERT_TRUE(waitUntil([&] { return card->proposalRows()[0]->addedMark() != nullptr; }));
    // The card is updated in place, not rebuilt.
    EXPECT_EQ(list.card("m"), card);
}

TEST_F(MessageActions, TwoAddsInQuickSuccessionKeepBothMarks)
{
    deliver("m", messageData({{"tasks", Array{proposal("p1", "One"), proposal("p2", "Two", {{"dueDate", "next week"}}),
                                              proposal("p3", "Three")}}}));
    AgentMessageList list(&inbox, &tasks);
    CardsFixtures::showAt(list, 352);
    AgentMessageCard *card = list.card("m");
    // The second click comes before the first add's write has finished. The check below is that it
    // does not overwrite the first mark.
    QTest::mouseClick(card->proposalRows()[0]->addButton(), Qt::LeftButton);
    QTest::mouseClick(card->proposalRows()[1]->addButton(), Qt::LeftButton);
    settle("m", list.actions());

    const Array written = storedEntries(read(messagesPath + "m").data);
    ASSERT_EQ(written.size(), 3);
    EXPECT_FALSE(addedId(written[0]).isEmpty());
    EXPECT_FALSE(addedId(written[1]).isEmpty());
    EXPECT_TRUE(addedId(written[2]).isEmpty());
    QMap<QString, Map> byText;
    for (const Map &task : storedTasks())
        byText.insert(task["text"].toString(), task);
    EXPECT_EQ(byText.keys(), (QStringList{"One", "Two"}));
    // A due date that is not a day reaches the task as none.
    EXPECT_EQ(byText["Two"]["dueDate"], Value(nullptr));
}

TEST_F(MessageActions, DoubleClicksMakeEachTaskOnce)
{
    const Array three{proposal("p1", "One"), proposal("p2", "Two"), proposal("p3", "Three")};
    deliver("a", messageData({{"tasks", Array{proposal("p1", "One"), proposal("p2", "Two")}}}));
    deliver("b", messageData({{"tasks", three}, {"title", "b"}}));
    AgentMessageList list(&inbox, &tasks);
    CardsFixtures::showAt(list, 352);

    // Add task twice: the second click finds the row claimed (and disabled).
    SmallButton *add = list.card("a")->proposalRows()[0]->addButton();
    // A click on a disabled button does nothing, so this second click adds nothing.
    add->click();
    EXPECT_FALSE(add->isEnabled());
    add->click();
    // Add all twice.
    SmallButton *addAll = list.card("b")->addAllButton();
    addAll->click();
    EXPECT_FALSE(addAll->isEnabled());
    addAll->click();
    // Add all has already claimed this row, so its own add makes no second task.
    QTest::mouseClick(list.card("b")->proposalRows()[2]->addButton(), Qt::LeftButton);
    settle("a", list.actions());
    settle("b", list.actions());

    QStringList texts;
    for (const Map &task : storedTasks())
        texts.append(task["text"].toString());
    texts.sort();
    // "One" twice because a and b each have their own p1, and every one of b's three proposals is
    // made once.
    EXPECT_EQ(texts, (QStringList{"One", "One", "Three", "Two"}));
    const Array b = storedEntries(read(messagesPath + "b").data);
    for (const Value &entry : b)
        EXPECT_FALSE(addedId(entry).isEmpty());
}

TEST_F(MessageActions, AddAllMakesEachPendingTaskOnceAndASecondRunNone)
{
    deliver("m", messageData({{"tasks", Array{proposal("p1", "One"), proposal("p2", "Two"), proposal("p3", "Three")}}}));
    const AgentMessage asBuilt = *current("m");
    // The actions are driven directly here, without a list or a card.
    AgentMessageActions *actions = AgentMessageActions::of(&inbox, &tasks);
    await(actions->addAllProposals(asBuilt));
    settle("m", actions);
    EXPECT_EQ(storedTasks().size(), 3);
    const Array marked = storedEntries(read(messagesPath + "m").data);
    ASSERT_EQ(marked.size(), 3);
    QSet<QString> taskIds;
    for (const Value &entry : marked)
        taskIds.insert(addedId(entry));
    QSet<QString> madeIds;
    for (const docdb::DocumentSnapshot &d : readAll(tasksPath))
        madeIds.insert(d.id);
    // Each mark names a task that exists, and each task made is named by a mark.
    EXPECT_EQ(taskIds, madeIds);

    // Run again with the message as it was before: the store's current
    // message shows every proposal added.
    ASSERT_TRUE(waitUntil([&] { return current("m")->pendingProposals().isEmpty(); }));
    // `asBuilt` still shows all three pending. That nothing is made or rewritten shows the run
    // goes by the store's current message, not by the value it is given.
    await(actions->addAllProposals(asBuilt));
    settle("m", actions);
    EXPECT_EQ(storedTasks().size(), 3);
    EXPECT_EQ(storedEntries(read(messagesPath + "m").data), marked);
}

// The marks reach a message store only through its listener; this one is
// fed by hand and never brings them back. What a run made into a task stays
// made until the store's message shows it added, and no later.
TEST_F(MessageActions, WhatARunAddedIsAddedOnceUntilTheStoreShowsIt)
{
    const Array entries{proposal("p1", "One"), proposal("p2", "Two")};
    // This store has no listener; only applySnapshot changes what it holds.
    MessageStore handFed;
    handFed.applySnapshot(StoreFixtures::snapshot({StoreFixtures::doc("m", messageData({{"tasks", entries}}))}));
    ASSERT_EQ(handFed.messages().size(), 1);
    const AgentMessage asBuilt = handFed.messages().first();
    AgentMessageActions *actions = AgentMessageActions::of(&handFed, &tasks);

    await(actions->addAllProposals(asBuilt));
    await(actions->addAllProposals(asBuilt));
    // The row's own add for p1 is refused too, because the run still holds it.
    await(actions->addProposal(asBuilt, asBuilt.tasks[0]));
    drainWrites();
    EXPECT_EQ(storedTasks().size(), 2) << "a second run, and a row's own add, made no task again";
    EXPECT_EQ(actions->adding("m"), (QSet<QString>{"p1", "p2"})) << "their rows stay disabled";

    // The store shows p1 added: forgotten here. Then the mark is gone again
    // (taken back elsewhere): p1 is pending once more and can be added;
    // p2, never shown added, still cannot.
    handFed.applySnapshot(StoreFixtures::snapshot(
        {StoreFixtures::doc("m", messageData({{"tasks", Array{with(entries[0].toMap(), {{"addedTaskId", "t1"}}),
                                                              entries[1]}}}))}));
    // p1 is dropped from the set being added once the store shows its mark, while p2 stays in the
    // set.
    EXPECT_EQ(actions->adding("m"), QSet<QString>{"p2"});
    handFed.applySnapshot(StoreFixtures::snapshot({StoreFixtures::doc("m", messageData({{"tasks", entries}}))}));
    // With the marks gone, p1 is pending again and is made a second time. p2 is still held and is
    // not, which gives One, One, Two.
    await(actions->addAllProposals(handFed.messages().first()));
    drainWrites();
    QStringList texts;
    for (const Map &task : storedTasks())
        texts.append(task["text"].toString());
    texts.sort();
    EXPECT_EQ(texts, (QStringList{"One", "One", "Two"}));
}

TEST_F(MessageActions, AddAllSkipsWhatWasAddedElsewhereAndStopsWithoutATask)
{
    const Array entries{proposal("p1", "One"), proposal("p2", "Two"), proposal("p3", "Three")};
    deliver("m", messageData({{"tasks", entries}}));
    const AgentMessage asBuilt = *current("m");
    Array elsewhere = entries;
    elsewhere[1] = with(entries[1].toMap(), {{"addedTaskId", "made-elsewhere"}});
    // Another writer marks p2 on the server, standing for an add made on another client.
    putElsewhere(messagesPath + "m", messageData({{"tasks", elsewhere}}));
    ASSERT_TRUE(waitUntil([&] { return current("m")->pendingProposals().size() == 2; }));

    AgentMessageActions *actions = AgentMessageActions::of(&inbox, &tasks);
    // `asBuilt` still shows p2 pending; the run skips it all the same, going by the store's
    // message.
    await(actions->addAllProposals(asBuilt));
    settle("m", actions);
    QStringList texts;
    for (const Map &task : storedTasks())
        texts.append(task["text"].toString());
    texts.sort();
    EXPECT_EQ(texts, (QStringList{"One", "Three"}));
    const Array written = storedEntries(read(messagesPath + "m").data);
    // The foreign id is kept as it was.
    EXPECT_EQ(addedId(written[1]), "made-elsewhere");
    EXPECT_FALSE(addedId(written[0]).isEmpty());
    EXPECT_FALSE(addedId(written[2]).isEmpty());

    // A task store that makes no task (no org attached): nothing is written.
    deliver("n", messageData({{"tasks", entries}, {"title", "n"}}));
    const Map before = read(messagesPath + "n").data;
    // This store is never started.
    TaskStore detached;
    AgentMessageActions *noTasks = AgentMessageActions::of(&inbox, &detached);
    await(noTasks->addAllProposals(*current("n")));
    await(noTasks->addProposal(*current("n"), current("n")->tasks[0]));
    drainWrites();
    // The message document must be unchanged, with no marks and no new updatedAt.
    EXPECT_EQ(read(messagesPath + "n").data, before);
    // Still only the two tasks made earlier in this test.
    EXPECT_EQ(storedTasks().size(), 2);
    EXPECT_TRUE(noTasks->adding("n").isEmpty());
}

TEST_F(MessageActions, DoneDismissAndReplyWriteTheMessage)
{
    deliver("done", messageData({{"title", "done"}}));
    deliver("gone", messageData({{"title", "gone"}}));
    deliver("answered", messageData({{"title", "answered"}}));
    AgentMessageList list(&inbox, &tasks);
    CardsFixtures::showAt(list, 352);

    QTest::mouseClick(list.card("done")->doneButton(), Qt::LeftButton);
    QTest::mouseClick(list.card("gone")->dismissButton(), Qt::LeftButton);
    AgentMessageCard *answered = list.card("answered");
    answered->startReply();
    // The leading and trailing spaces are trimmed before sending: "  On it  " is stored as "On
    // it".
    QTest::keyClicks(answered->replyField(), "  On it  ");
    QTest::keyClick(answered->replyField(), Qt::Key_Return);
    settle("done", list.actions());
    settle("gone", list.actions());
    settle("answered", list.actions());

    const Map done = read(messagesPath + "done").data;
    EXPECT_EQ(done["status"], Value("done"));
    EXPECT_TRUE(done["resolvedAt"].isTimestamp());
    EXPECT_TRUE(done["updatedAt"].isTimestamp());
    const Map gone = read(messagesPath + "gone").data;
    EXPECT_EQ(gone["status"], Value("dismissed"));
    EXPECT_TRUE(gone["resolvedAt"].isTimestamp());
    const Map replied = read(messagesPath + "answered").data;
    // A reply sets text and time but leaves the message open.
    EXPECT_EQ(replied["reply"], Value(Map{{"text", "On it"}, {"at", Clock::nowMillis()}}));
    EXPECT_EQ(replied["status"], Value("open"));

    // Resolved messages leave the list; the replied one shows the reply.
    ASSERT_TRUE(waitUntil([&] { return list.cards().size() == 1; }));
    EXPECT_EQ(list.card("answered"), answered);
    // The reply is the fourth line of the card's text block.
    ASSERT_TRUE(waitUntil([&] { return answered->textBlock().value(3) == "You replied: On it"; }));

    // A blank reply writes nothing.
    const Map before = read(messagesPath + "answered").data;
    // Whitespace of every kind trims to nothing, so sendReply writes nothing.
    await(list.actions()->sendReply(*current("answered"), " \n\t "));
    drainWrites();
    EXPECT_EQ(read(messagesPath + "answered").data, before);
}

TEST_F(MessageActions, OneMessagesWriteEndingLeavesAnotherBusy)
{
    deliver("a", messageData({{"title", "a"}}));
    deliver("b", messageData({{"title", "b"}}));
    AgentMessageList list(&inbox, &tasks);
    CardsFixtures::showAt(list, 352);
    AgentMessageCard *a = list.card("a");
    AgentMessageCard *b = list.card("b");

    // What b's card shows at the moment a's write ends (the list, connected
    // first, has updated the cards by then).
    std::optional<bool> bEnabledWhenAEnded;
    QObject::connect(&inbox, &MessageStore::busyIdsChanged, &list, [&] {
        // This records only the first moment a is no longer busy.
        if (!inbox.isBusy("a") && !bEnabledWhenAEnded)
            bEnabledWhenAEnded = b->doneButton()->isEnabled();
    });
    a->startReply();
    QTest::keyClicks(a->replyField(), "first");
    QTest::keyClick(a->replyField(), Qt::Key_Return);
    b->startReply();
    QTest::keyClicks(b->replyField(), "second");
    QTest::keyClick(b->replyField(), Qt::Key_Return);
    // Right after sending, both cards are busy.
    EXPECT_FALSE(a->doneButton()->isEnabled());
    EXPECT_FALSE(b->doneButton()->isEnabled());

    ASSERT_TRUE(waitUntil([&] { return bEnabledWhenAEnded.has_value(); }));
    // When a's write ends, b is still busy: busyness is kept per message id.
    EXPECT_FALSE(*bEnabledWhenAEnded);
    ASSERT_TRUE(waitUntil([&] { return !inbox.isBusy("b"); }));
    EXPECT_TRUE(a->doneButton()->isEnabled());
    EXPECT_TRUE(b->doneButton()->isEnabled());
}

TEST_F(MessageActions, AProposalInFlightShowsInEveryListOfTheStore)
{
    deliver("m", messageData({{"tasks", Array{proposal("p1", "One"), proposal("p2", "Two")}}}));
    // The popover list is built with an extra argument that the window list is not given.
    AgentMessageList popover(&inbox, &tasks, 1);
    AgentMessageList window(&inbox, &tasks);
    CardsFixtures::showAt(popover, 352);
    CardsFixtures::showAt(window, 600);
    QTest::mouseClick(popover.card("m")->proposalRows()[0]->addButton(), Qt::LeftButton);
    // Both lists share the actions for this store pair. A proposal claimed from the popover is
    // disabled in the window, and only that row is.
    EXPECT_FALSE(window.card("m")->proposalRows()[0]->addButton()->isEnabled());
    EXPECT_TRUE(window.card("m")->proposalRows()[1]->addButton()->isEnabled());
    // The button is disabled, so this click does nothing, and only one task is made below.
    window.card("m")->proposalRows()[0]->addButton()->click();
    settle("m", window.actions());
    EXPECT_EQ(storedTasks().size(), 1);
    ASSERT_TRUE(waitUntil([&] { return window.card("m")->proposalRows()[0]->addedMark() != nullptr; }));
    // The added mark reaches both lists.
    EXPECT_NE(popover.card("m")->proposalRows()[0]->addedMark(), nullptr);
}

TEST_F(MessageActions, HandlersRunToTheirEndAfterTheirCardIsGone)
{
    deliver("m", messageData({{"tasks", Array{proposal("p1", "One"), proposal("p2", "Two"), proposal("p3", "Three")}}}));
    deliver("r", messageData({{"title", "r"}}));
    auto *list = new AgentMessageList(&inbox, &tasks);
    CardsFixtures::showAt(*list, 352);
    // The actions are taken before the list is deleted and used after it, so they outlive the
    // list.
    AgentMessageActions *actions = list->actions();
    QTest::mouseClick(list->card("m")->proposalRows()[0]->addButton(), Qt::LeftButton);
    QTest::mouseClick(list->card("m")->addAllButton(), Qt::LeftButton);
    list->card("r")->startReply();
    QTest::keyClicks(list->card("r")->replyField(), "bye");
    QTest::keyClick(list->card("r")->replyField(), Qt::Key_Return);
    // The list is deleted while the add, the add all and the reply are all still in flight.
    delete list;

    settle("m", actions);
    settle("r", actions);
    // Three tasks: p1 from the row's add and the other two from add all.
    EXPECT_EQ(storedTasks().size(), 3);
    for (const Value &entry : storedEntries(read(messagesPath + "m").data))
        EXPECT_FALSE(addedId(entry).isEmpty());
    EXPECT_EQ(read(messagesPath + "r").data["reply"].toMap().value("text"), Value("bye"));
}

} // namespace
