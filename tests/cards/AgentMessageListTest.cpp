// The message list over a message store fed by its listener handler: which
// messages show, and that a card is kept (with its reply draft) for as long
// as its message stays.
#include "CardsFixtures.h"

#include "AgentMessageActions.h"
#include "AgentMessageCard.h"
#include "AgentMessageList.h"
#include "MessageStore.h"
#include "ProposedTaskRow.h"
#include "SmallButton.h"
#include "ReplyField.h"
#include "StoreFixtures.h"
#include "TaskStore.h"

#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

using docdb::Array;
using docdb::Map;
using namespace CardsFixtures;
using StoreFixtures::doc;
using StoreFixtures::snapshot;

namespace {

// Each test gets its own empty inbox and task store, and SetUp pins the clock to the same now()
// the fixtures build timestamps from; TearDown undoes the pin so no later test inherits it.
class MessageList : public ::testing::Test
{
protected:
    void SetUp() override { Clock::set(now()); }
    void TearDown() override { Clock::reset(); }

    // Created at `minutesAgo`, or without a creation time when negative.
    static docdb::DocumentSnapshot sent(const QString &id, int minutesAgo, const Map &extra = {})
    {
        // with() inserts extra after the title, so extra can replace the title or any field
        // messageData() sets; the id doubles as the title.
        Map data = messageData(with({{"title", id}}, extra));
        if (minutesAgo < 0)
            data.remove("createdAt");
        else
            data.insert("createdAt", docdb::Timestamp{now().toSecsSinceEpoch() - minutesAgo * 60, 0});
        return doc(id, data);
    }

    // Reduces messages to their ids so an order mismatch prints as a readable list.
    static QStringList ids(const QList<AgentMessage> &messages)
    {
        QStringList list;
        for (const AgentMessage &m : messages)
            list.append(m.id);
        return list;
    }

    // Reads the order of the cards the list has built, which can differ from its visibleMessages()
    // if cards aren't kept in step.
    static QStringList cardIds(const AgentMessageList &list)
    {
        QStringList result;
        for (AgentMessageCard *card : list.cards())
            result.append(card->message().id);
        return result;
    }

    MessageStore inbox;
    TaskStore tasks;
};

TEST_F(MessageList, ShowsTheStoresOrderUpToTheLimit)
{
    // The store puts the message without a creation time first, then newest before oldest; every
    // case below is written against this order.
    inbox.applySnapshot(snapshot({sent("older", 90), sent("undated", -1), sent("newer", 5)}));
    ASSERT_EQ(ids(inbox.messages()), (QStringList{"undated", "newer", "older"}));

    struct Case
    {
        std::optional<int> limit;
        QStringList shown;
    };
    // No limit shows all three, a limit above the count also shows all three, and a limit of 0
    // shows none.
    for (const Case &c : QList<Case>{{std::nullopt, {"undated", "newer", "older"}},
                                     {1, {"undated"}},
                                     {2, {"undated", "newer"}},
                                     {5, {"undated", "newer", "older"}},
                                     {0, {}}}) {
        // A missing limit is traced as -1.
        SCOPED_TRACE(c.limit.value_or(-1));
        // A fresh host per case owns the list through its layout, so each list is destroyed before
        // the next case builds its own.
        QWidget host;
        auto *column = new QVBoxLayout(&host);
        auto *list = new AgentMessageList(&inbox, &tasks, c.limit);
        column->addWidget(list);
        host.show();
        EXPECT_EQ(ids(list->visibleMessages()), c.shown);
        EXPECT_EQ(cardIds(*list), c.shown);
        // The list hides itself exactly when it has nothing to show.
        EXPECT_EQ(list->isVisible(), !c.shown.isEmpty());
    }
}

TEST_F(MessageList, WithoutMessagesTakesNoSpace)
{
    QWidget host;
    auto *column = new QVBoxLayout(&host);
    column->setContentsMargins(0, 0, 0, 0);
    // With no margins and 12 pixels of spacing, the expected positions below can be computed
    // exactly.
    column->setSpacing(12);
    auto *above = new QWidget;
    above->setFixedHeight(20);
    column->addWidget(above);
    auto *list = new AgentMessageList(&inbox, &tasks, 1);
    column->addWidget(list);
    auto *below = new QWidget;
    below->setFixedHeight(20);
    column->addWidget(below);
    column->addStretch(1);
    host.setFixedWidth(380);
    host.show();
    host.layout()->activate();
    EXPECT_FALSE(list->isVisible());
    // The 20-pixel widget above plus one 12-pixel gap puts the lower widget at 32, so the hidden
    // list takes neither height nor a gap of its own.
    EXPECT_EQ(below->y(), 32);

    inbox.applySnapshot(snapshot({sent("m1", 5)}));
    host.layout()->activate();
    EXPECT_TRUE(list->isVisible());
    // Once shown, the list adds its own gap and more than 60 pixels of height above the lower
    // widget.
    EXPECT_GT(below->y(), 32 + 12 + 60);

    inbox.applySnapshot(snapshot({}));
    host.layout()->activate();
    EXPECT_FALSE(list->isVisible());
}

TEST_F(MessageList, UpdatesKeepTheCardAndItsReplyDraft)
{
    QSignalSpy shownChanges(&inbox, &MessageStore::messagesChanged);
    AgentMessageList list(&inbox, &tasks);
    // The list is shown before any message arrives, so the cards are built by the snapshots that
    // follow.
    showAt(list, 352);
    inbox.applySnapshot(snapshot({sent("m1", 5), sent("m2", 10)}));
    AgentMessageCard *first = list.card("m1");
    ASSERT_NE(first, nullptr);
    first->startReply();
    QTest::keyClicks(first->replyField(), "half a thought");

    // The same message with a new proposal and another arriving before it.
    inbox.applySnapshot(snapshot({sent("m0", 1), sent("m1", 5, {{"tasks", Array{proposal("p1", "New")}}}),
                                  sent("m2", 10)}));
    // m0 is inserted ahead of m1 without disturbing the existing cards.
    EXPECT_EQ(cardIds(list), (QStringList{"m0", "m1", "m2"}));
    // The card for m1 is the same object, updated in place rather than rebuilt, which is what
    // keeps the draft.
    EXPECT_EQ(list.card("m1"), first);
    EXPECT_TRUE(first->replying());
    EXPECT_EQ(first->draft(), "half a thought");
    EXPECT_EQ(first->message().tasks.size(), 1);

    // Gone and back: a fresh card with fresh state.
    inbox.applySnapshot(snapshot({sent("m2", 10)}));
    // Queued events run before the cards are counted.
    QApplication::processEvents();
    EXPECT_EQ(cardIds(list), QStringList{"m2"});
    inbox.applySnapshot(snapshot({sent("m1", 5), sent("m2", 10)}));
    ASSERT_NE(list.card("m1"), nullptr);
    // After m1 was absent from a snapshot, its returning card starts with no reply open and an
    // empty draft.
    EXPECT_FALSE(list.card("m1")->replying());
    EXPECT_EQ(list.card("m1")->draft(), "");
}

TEST_F(MessageList, ListsOfOneStoreShareTheirActions)
{
    MessageStore otherInbox;
    AgentMessageList popover(&inbox, &tasks, 1);
    AgentMessageList window(&inbox, &tasks);
    AgentMessageList elsewhere(&otherInbox, &tasks);
    // Actions are shared by store: the popover and the window read the same inbox and get one
    // object, while a list over another inbox gets its own, even with the same task store.
    EXPECT_EQ(popover.actions(), window.actions());
    EXPECT_NE(popover.actions(), elsewhere.actions());
    EXPECT_EQ(popover.actions()->inbox(), &inbox);
    EXPECT_EQ(popover.actions()->tasks(), &tasks);
}

TEST_F(MessageList, ActionsWithoutAnAttachedStoreWriteNothing)
{
    // A task store with no org makes no task, so nothing is written to the
    // message and no proposal stays claimed.
    inbox.applySnapshot(snapshot({sent("m1", 5, {{"tasks", Array{proposal("p1", "One"), proposal("p2", "Two")}}})}));
    AgentMessageList list(&inbox, &tasks);
    showAt(list, 352);
    QSignalSpy busy(&inbox, &MessageStore::busyIdsChanged);
    AgentMessageCard *card = list.card("m1");
    // Both the add button of one proposal row and add-all are pressed, so both paths are checked.
    QTest::mouseClick(card->proposalRows()[0]->addButton(), Qt::LeftButton);
    QTest::mouseClick(card->addAllButton(), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_TRUE(list.actions()->adding("m1").isEmpty());
    // No message id was ever marked busy, so no write was started.
    EXPECT_EQ(busy.count(), 0);
    EXPECT_FALSE(inbox.lastError());
    // The row's button is still enabled, since no proposal stays claimed.
    EXPECT_TRUE(card->proposalRows()[0]->addButton()->isEnabled());
}

TEST(ProposalDueDay, OnlyADayReachesTheTask)
{
    struct Case
    {
        std::optional<QString> given;
        std::optional<QString> sent;
    };
    for (const Case &c : QList<Case>{{std::nullopt, std::nullopt},
                                     {"2026-03-12", "2026-03-12"},
                                     {"2026-02-30", std::nullopt},
                                     {"2026-3-12", std::nullopt},
                                     {"tomorrow", std::nullopt},
                                     {"", std::nullopt},
                                     {"2026-03-12T10:00:00Z", std::nullopt}}) {
        SCOPED_TRACE(c.given.value_or("none").toStdString());
        // Only an exact, zero-padded calendar date passes through: an impossible day, a missing
        // zero, a word, an empty string and a full timestamp all give no day.
        EXPECT_EQ(AgentMessageActions::dueDay(c.given), c.sent);
    }
}

} // namespace
