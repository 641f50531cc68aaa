// The cards in their states, in a popover-wide column drawn in the app's
// style: each fits its column, nothing is clipped by its parent, no text is
// cut, all text reads on what is under it, and the check-in list grows to
// its limit before it scrolls.
#include "CardsFixtures.h"

#include "AgentMessageCard.h"
#include "AuthService.h"
#include "CheckInCard.h"
#include "CheckInRow.h"
#include "DraftStore.h"
#include "MirvonLineView.h"
#include "NoOrgView.h"
#include "OKRStore.h"
#include "PictureChecks.h"
#include "FakeRefresher.h"
#include "ReplyField.h"
#include "SmallButton.h"
#include "Theme.h"
#include "ThemedApplication.h"
#include "TokenVault.h"

#include <QFontInfo>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

using docdb::Array;
using docdb::Map;
using namespace CardsFixtures;

namespace {

// `content` in a popover-wide column on the window background, with the
// popover's side padding when `inset`, checked as drawn, and by `more` too.
void check(QWidget *content, const QString &name, bool inset = true, const std::function<void()> &more = {})
{
    const int width = 380;
    SCOPED_TRACE(name.toStdString());
    QWidget frame;
    frame.setAutoFillBackground(true);
    auto *column = new QVBoxLayout(&frame);
    column->setContentsMargins(inset ? 14 : 0, 12, inset ? 14 : 0, 12);
    column->addWidget(content);
    frame.setFixedWidth(width);
    frame.show();
    // Let the layouts settle, as a host's event loop would, before measuring.
    QApplication::processEvents();
    frame.setFixedHeight(frame.hasHeightForWidth() ? frame.heightForWidth(width) : frame.sizeHint().height());
    QApplication::processEvents();
    // Nothing is cut off at the bottom: the content fits its frame.
    EXPECT_LE(content->geometry().bottom(), frame.height());
    const QStringList found = PictureChecks::faults(&frame);
    EXPECT_TRUE(found.isEmpty()) << PictureChecks::lines(found);
    if (more)
        more();
}

class Gallery : public ::testing::Test
{
protected:
    void SetUp() override { Clock::set(now()); }
    void TearDown() override { Clock::reset(); }

    ThemedApplication themed;

    static AgentMessage sample(bool withProposals)
    {
        Map data = messageData({{"body", "The win-back list is 3 days late and nobody owns the trial scoring. "
                                         "Want these on today?"},
                                {"link", Map{{"label", "Win-back dashboard"}, {"url", "https://example.com/winback"}}}});
        if (withProposals) {
            data.insert("tasks",
                        Array{proposal("t1", "Own the trial scoring for this week",
                                       {{"tags", Array{"growth", "eng"}}, {"today", true}}),
                              proposal("t2", "Reply to Sam about the win-back copy",
                                       {{"dueDate", "2026-03-10"}, {"description", "He asked twice since Monday."}}),
                              proposal("t3", "Draft the pricing note", {{"addedTaskId", "a9"}}),
                              proposal("t4", "Check the trial funnel numbers before the review",
                                       {{"dueDate", "2026-03-12"}, {"tags", Array{"growth"}}})});
        } else {
            data.insert("reply", Map{{"text", "Looking at it after lunch."}, {"at", 1}});
        }
        return message("m1", data);
    }
};

TEST_F(Gallery, MessageCardStates)
{
    auto *plain = new AgentMessageCard(sample(false));
    // Read before check(), whose frame owns and deletes the card.
    EXPECT_EQ(QFontInfo(plain->replyButton()->font()).family(), "Inter");
    check(plain, "message-plain");

    check(new AgentMessageCard(sample(true)), "message-proposals");

    auto *replying = new AgentMessageCard(sample(true));
    replying->startReply();
    QTest::keyClicks(replying->replyField(), "Yes to the first one;");
    QTest::keyClick(replying->replyField(), Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(replying->replyField(), "the second can wait until Friday.");
    check(replying, "message-replying");

    auto *busy = new AgentMessageCard(sample(true));
    busy->setBusy(true);
    check(busy, "message-busy");

    auto *adding = new AgentMessageCard(sample(true));
    adding->setAdding({"t1"});
    check(adding, "message-adding");

    auto *bare = new AgentMessageCard(message("m2", messageData({{"title", ""}, {"kind", "alert"}})));
    check(bare, "message-empty");
}

// While its rows fit under the limit, the list shows them all, with no
// scroll bar of its own.
void expectListWhole(CheckInCard *card)
{
    auto *list = card->findChild<QScrollArea *>();
    ASSERT_NE(list, nullptr);
    EXPECT_FALSE(list->verticalScrollBar()->isVisible());
    EXPECT_LE(list->height(), 300);
    for (CheckInRow *row : card->findChildren<CheckInRow *>())
        EXPECT_LE(row->mapTo(list->viewport(), QPoint(0, row->height())).y(), list->viewport()->height())
            << "a row is cut by the list's bottom";
}

TEST_F(Gallery, MessageCardWithLongText)
{
    // Service text at lengths nobody types: paragraphs, a blank line, words
    // longer than the card is wide.
    const QString sentence = QStringLiteral("The win-back list is three days late and nobody owns the trial scoring yet. ");
    const QString longWord = QString(QLatin1Char('w')).repeated(90);
    const QString body = sentence.repeated(6) + QStringLiteral("\n\n") + QStringLiteral("https://example.com/") + longWord
                         + QStringLiteral("\n") + sentence.repeated(8);
    Map data = messageData({{"title", QStringLiteral("Sweep summary: ") + sentence.repeated(2)}, {"body", body}});
    data.insert("tasks", Array{proposal("t1", sentence.repeated(3),
                                        {{"description", sentence.repeated(2)}, {"tags", Array{"growth"}}}),
                               proposal("t2", QStringLiteral("Rename ") + longWord, {{"dueDate", "2026-03-12"}})});
    check(new AgentMessageCard(message("m1", data)), "message-long-text");
}

TEST_F(Gallery, CheckInCard)
{
    OKRStore okrs;
    okrs.loadMock();
    const struct
    {
        const char *name;
        std::function<void(CheckInCard *)> state;
    } states[] = {
        {"checkin", [](CheckInCard *) {}},
        {"checkin-picked",
         [](CheckInCard *card) {
             card->row("k2")->pick("red");
             card->row("k2")->noteField()->setText("Design review slipped again");
         }},
        {"checkin-all", [](CheckInCard *card) { card->toggleShowAll(); }},
        {"checkin-all-two-notes",
         [](CheckInCard *card) {
             card->toggleShowAll();
             card->row("k1")->pick("green");
             card->row("k2")->pick("amber");
         }},
    };
    for (const auto &[name, state] : states) {
        auto *card = new CheckInCard(&okrs);
        state(card);
        check(card, name, false, [card] { expectListWhole(card); });
    }
}

TEST_F(Gallery, DailyLineAndNoOrg)
{
    DraftStore drafts;
    drafts.loadMock();
    check(new MirvonLineView(&drafts), "daily-line", false);

    TokenVault vault{std::unique_ptr<TokenRefresher>(new FakeRefresher)};
    AuthService auth(vault, false);
    check(new NoOrgView(&auth, QUrl("https://app.example.com")), "no-org");
}

} // namespace
