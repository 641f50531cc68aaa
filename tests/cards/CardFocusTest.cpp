// Where the keyboard focus goes when part of a card closes or is disabled
// under it: back to the message's own Reply button after a reply (never on
// to the next card's dismiss button), and, after a check-in is saved, onto
// the row with no focus ring drawn on any dot.
#include "CardsFixtures.h"

#include "AgentMessageCard.h"
#include "CheckInCard.h"
#include "CheckInRow.h"
#include "ConfidenceDot.h"
#include "OKRStore.h"
#include "ReplyField.h"
#include "SmallButton.h"
#include "SymbolButton.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

using namespace CardsFixtures;

namespace {

bool activate(QWidget &window)
{
    window.show();
    window.activateWindow();
    return QTest::qWaitForWindowActive(&window);
}

// Whether the button draws the ring a keyboard focus shows.
bool ringShown(const QWidget *button)
{
    for (const QWidget *child : button->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        if (child->isVisible())
            return true;
    return false;
}

TEST(CardFocus, AfterAReplyTheFocusIsBackOnReplyAndStaysInTheCardWhileItIsBusy)
{
    Clock::set(now());
    QWidget window;
    auto *column = new QVBoxLayout(&window);
    auto *first = new AgentMessageCard(message("m1", messageData()), &window);
    auto *second = new AgentMessageCard(message("m2", messageData()), &window);
    column->addWidget(first);
    column->addWidget(second);
    window.resize(380, 600);
    ASSERT_TRUE(activate(window));

    struct Case
    {
        const char *name;
        std::function<void()> close;
    };
    const QList<Case> cases{
        {"Return sends", [&] { QTest::keyClick(first->replyField(), Qt::Key_Return); }},
        {"Escape closes", [&] { QTest::keyClick(first->replyField(), Qt::Key_Escape); }},
        {"Send from the keyboard",
         [&] {
             QTest::keyClick(first->replyField(), Qt::Key_Tab);
             ASSERT_EQ(QApplication::focusWidget(), first->sendButton());
             QTest::keyClick(first->sendButton(), Qt::Key_Space);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        first->replyButton()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(first->replyButton(), Qt::Key_Return);
        ASSERT_TRUE(first->replying());
        ASSERT_EQ(QApplication::focusWidget(), first->replyField());
        QTest::keyClicks(first->replyField(), "On it");
        c.close();
        EXPECT_FALSE(first->replying());
        EXPECT_EQ(QApplication::focusWidget(), first->replyButton());
    }

    // The write that follows a reply disables the card's buttons; the focus
    // waits in the card and comes back to Reply, never reaching a control
    // that dismisses or finishes a message.
    first->setBusy(true);
    QWidget *waiting = QApplication::focusWidget();
    EXPECT_TRUE(waiting == first || first->isAncestorOf(waiting));
    for (QWidget *destructive : {static_cast<QWidget *>(second->dismissButton()), static_cast<QWidget *>(second->doneButton()),
                                 static_cast<QWidget *>(first->doneButton())})
        EXPECT_NE(waiting, destructive);
    first->setBusy(false);
    EXPECT_EQ(QApplication::focusWidget(), first->replyButton());
    Clock::reset();
}

TEST(CardFocus, ASavedCheckInLeavesNoFocusRingOnADot)
{
    Clock::set(now());
    OKRStore okrs;
    okrs.loadMock();
    QWidget window;
    auto *column = new QVBoxLayout(&window);
    auto *card = new CheckInCard(&okrs, &window);
    column->addWidget(card);
    window.resize(380, 400);
    ASSERT_TRUE(activate(window));
    CheckInRow *row = card->row("k1");
    ASSERT_NE(row, nullptr);

    // From the keyboard: Tab to a dot, Space picks it, the note takes the
    // typing, Return saves (the sample store writes nothing and ends at once).
    row->dot("green")->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(ringShown(row->dot("green"))) << "a dot reached by Tab shows its ring";
    QTest::keyClick(row->dot("green"), Qt::Key_Space);
    ASSERT_EQ(QApplication::focusWidget(), row->noteField());
    QTest::keyClicks(row->noteField(), "Shipped");
    QTest::keyClick(row->noteField(), Qt::Key_Return);
    ASSERT_FALSE(row->picked());
    ASSERT_FALSE(row->noteRow()->isVisible());

    QList<CheckInRow *> rows;
    for (const char *id : {"k1", "k2", "k3"})
        if (CheckInRow *r = card->row(id))
            rows.append(r);
    for (CheckInRow *r : rows)
        for (const char *value : {"green", "amber", "red"}) {
            SCOPED_TRACE(r->keyResult().id.toStdString() + " " + value);
            EXPECT_FALSE(ringShown(r->dot(value)));
            EXPECT_NE(QApplication::focusWidget(), r->dot(value));
        }
    EXPECT_EQ(QApplication::focusWidget(), row) << "the focus waits on the row it was saved from";
    Clock::reset();
}

} // namespace
