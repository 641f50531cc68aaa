// The message card on its own: what it shows for each kind of message and
// proposal, its reply field, and that every action is a signal it sends
// (never a write), disabled while the message is busy.
#include "CardsFixtures.h"
#include "LongText.h"

#include "AgentMessageCard.h"
#include "ClampedText.h"
#include "DueChip.h"
#include "HandButton.h"
#include "Icons.h"
#include "ProposedTaskRow.h"
#include "ReplyField.h"
#include "SmallButton.h"
#include "SymbolButton.h"

#include <QApplication>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

using docdb::Array;
using docdb::Map;
using namespace CardsFixtures;

namespace {

class MessageCard : public ::testing::Test
{
protected:
    // Every test runs against the fixed time from now(), so ages and overdue days do not move
    // between runs.
    void SetUp() override { Clock::set(now()); }
    void TearDown() override { Clock::reset(); }
};

// Each row becomes its text plus " [added]" when it shows the added mark, or " [add]" when it has
// an add button, for example "Two [added]".
QStringList rowTexts(const AgentMessageCard &card)
{
    QStringList texts;
    for (ProposedTaskRow *row : card.proposalRows())
        texts.append(row->proposal().text + (row->addedMark() ? " [added]" : row->addButton() ? " [add]" : ""));
    return texts;
}

TEST_F(MessageCard, FooterOffersAddAllForTwoOrMorePendingProposals)
{
    struct Case
    {
        const char *name;
        Array tasks;
        bool addAllShown;
        QString addAllLabel;
        QStringList rows;
    };
    // An entry carrying addedTaskId counts as added.
    const Map added{{"addedTaskId", "t9"}};
    // Add all is shown only for two or more pending proposals, and its label counts only those.
    // Two pending out of three gives "Add all 2". Reply and Done show in every case.
    const QList<Case> cases = {
        {"none", {}, false, "", {}},
        {"one pending", {proposal("p1", "One")}, false, "", {"One [add]"}},
        {"two pending", {proposal("p1", "One"), proposal("p2", "Two")}, true, "Add all 2", {"One [add]", "Two [add]"}},
        {"two of three pending",
         {proposal("p1", "One"), proposal("p2", "Two", added), proposal("p3", "Three")},
         true,
         "Add all 2",
         {"One [add]", "Two [added]", "Three [add]"}},
        {"all added",
         {proposal("p1", "One", added), proposal("p2", "Two", added)},
         false,
         "",
         {"One [added]", "Two [added]"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        AgentMessageCard card(message("m", messageData({{"tasks", c.tasks}})));
        showAt(card, 352);
        EXPECT_EQ(card.addAllButton()->isVisible(), c.addAllShown);
        if (c.addAllShown) {
            EXPECT_EQ(card.addAllButton()->label(), c.addAllLabel);
        }
        EXPECT_EQ(rowTexts(card), c.rows);
        EXPECT_TRUE(card.replyButton()->isVisible());
        EXPECT_TRUE(card.doneButton()->isVisible());
    }
}

TEST_F(MessageCard, HeaderShowsSenderAgeAndKind)
{
    struct Case
    {
        Map data;
        QString line;
        QString symbol;
        QString kind;
    };
    // The ages below are counted back from the fixture's now.
    const qint64 base = now().toSecsSinceEpoch();
    const QList<Case> cases = {
        {{{"from", "brain"}, {"kind", "question"}, {"createdAt", docdb::Timestamp{base - 25 * 60, 0}}},
         "BRAIN · 25M AGO",
         "questionmark.circle",
         "question"},
        {{{"from", "Scout"}, {"kind", "alert"}, {"createdAt", docdb::Timestamp{base - 5 * 3600, 0}}},
         "SCOUT · 5H AGO",
         "exclamationmark.triangle",
         "alert"},
        {{{"kind", "update"}, {"createdAt", docdb::Timestamp{base - 3 * 86400, 0}}}, "AGENT · 3D AGO", "bubble.left", "update"},
        // No creation time: the sender alone, no middle dot.
        {{{"from", "brain"}, {"kind", "<b>weird</b>"}}, "BRAIN", "bubble.left", "<b>weird</b>"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        AgentMessageCard card(message("m", with({{"status", "open"}}, c.data)));
        showAt(card, 352);
        EXPECT_EQ(card.senderLine(), c.line);
        EXPECT_EQ(card.kindSymbol(), c.symbol);
        // Every symbol the card picks must be one the icon set has.
        EXPECT_TRUE(Icons::has(c.symbol));
        // The raw kind is the icon's tooltip and name, shown literally.
        EXPECT_EQ(card.kindIcon()->accessibleName(), c.kind);
        // The tooltip holds the kind HTML-escaped, so the markup shows as text rather than being
        // rendered.
        EXPECT_TRUE(card.kindIcon()->toolTip().contains(c.kind.toHtmlEscaped()));
        EXPECT_EQ(card.dismissButton()->accessibleName(), "Dismiss this message");
    }
}

TEST_F(MessageCard, TextBlockShowsWhatTheMessageHasAsPlainText)
{
    const Map full{{"title", "<b>Ship</b> it"},
                   {"body", "Line one\nline two & <i>three</i>"},
                   {"link", Map{{"label", "Open the <doc>"}, {"url", "https://example.com/doc?a=1"}}},
                   {"reply", Map{{"text", "On it"}, {"at", 5}}}};
    AgentMessageCard card(message("m", messageData(full)));
    showAt(card, 352);
    // The lines are title, body, link label and reply, each kept as plain text with its markup and
    // newlines untouched.
    EXPECT_EQ(card.textBlock(), (QStringList{"<b>Ship</b> it", "Line one\nline two & <i>three</i>", "Open the <doc>",
                                             "You replied: On it"}));
    EXPECT_TRUE(card.linkButton()->toolTip().contains("https://example.com/doc?a=1"));

    // A link that is not http or https is not shown at all.
    AgentMessageCard unsafe(message("m", messageData({{"title", ""}, {"link", Map{{"url", "javascript:alert(1)"}}}})));
    showAt(unsafe, 352);
    // The link's line is empty as well; no text comes from the rejected link.
    EXPECT_EQ(unsafe.textBlock(), (QStringList{"", "", "", ""}));
    EXPECT_FALSE(unsafe.linkButton()->isVisible());
    // The empty text block still keeps its padding between the dividers.
    AgentMessageCard bare(message("m", messageData({{"title", ""}})));
    showAt(bare, 352);
    // A rejected link adds no height over a message with no link at all.
    EXPECT_EQ(bare.height(), unsafe.height());
}

TEST_F(MessageCard, LinkOpensOnlyThroughTheDesktopOpener)
{
    // OpenedUrls records each URL handed to the desktop opener, so the test can check that a click
    // gives exactly one.
    OpenedUrls opened;
    AgentMessageCard card(message("m", messageData({{"link", Map{{"url", "https://example.com/a%20b"}}}})));
    showAt(card, 352);
    QTest::mouseClick(card.linkButton(), Qt::LeftButton);
    ASSERT_EQ(opened.urls.size(), 1);
    EXPECT_EQ(opened.urls[0].host(), "example.com");
    EXPECT_EQ(opened.urls[0].scheme(), "https");
}

TEST_F(MessageCard, ProposalMetaLineShowsTheDayOrTodayAndTags)
{
    struct Case
    {
        const char *name;
        Map extra;
        QStringList meta;
        bool overdue;
        bool description;
    };
    // A due text that is a real day shows as that day, and takes the place of "today". Any other
    // text shows as written, with a line break folded to a space, never overdue. A blank due text
    // shows nothing.
    const QList<Case> cases = {
        {"due and today: only the due day", {{"dueDate", "2026-03-12"}, {"today", true}}, {"due:2026-03-12"}, false, false},
        {"due before today is overdue", {{"dueDate", "2026-03-10"}}, {"due:2026-03-10"}, true, false},
        {"due today is not overdue", {{"dueDate", "2026-03-11"}}, {"due:2026-03-11"}, false, false},
        {"today and tags", {{"today", true}, {"tags", Array{"eng", "ops"}}}, {"today", "#eng", "#ops"}, false, false},
        {"priority and effort are not shown", {{"priority", "high"}, {"effort", "quick"}}, {}, false, false},
        {"description only", {{"description", "Why it matters"}}, {}, false, true},
        {"a due text that is no day is shown as written", {{"dueDate", "next week"}}, {"due:next week"}, false, false},
        {"and in place of today", {{"dueDate", "end of sprint"}, {"today", true}}, {"due:end of sprint"}, false, false},
        {"on one line", {{"dueDate", "after the\nreview"}}, {"due:after the review"}, false, false},
        {"never overdue, even when it sorts before today", {{"dueDate", "1 week"}}, {"due:1 week"}, false, false},
        {"an impossible day is text too", {{"dueDate", "2026-02-30"}}, {"due:2026-02-30"}, false, false},
        {"a blank due text is none", {{"dueDate", "  "}}, {}, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        AgentMessageCard card(message("m", messageData({{"tasks", Array{proposal("p1", "Do it", c.extra)}}})));
        showAt(card, 352);
        ASSERT_EQ(card.proposalRows().size(), 1);
        ProposedTaskRow *row = card.proposalRows()[0];
        EXPECT_EQ(row->metaItems(), c.meta);
        const QList<DueChip *> chips = row->findChildren<DueChip *>();
        // The overdue flag is checked only where a chip exists.
        if (!chips.isEmpty()) {
            EXPECT_EQ(chips[0]->overdue(), c.overdue);
        }
        // There is a chip exactly when the first meta item is a due item.
        EXPECT_EQ(chips.size(), c.meta.value(0).startsWith("due:") ? 1 : 0);
        // The label is compared only for due texts other than these cases' real days; for those,
        // the chip must read the text just as the meta item does.
        if (!chips.isEmpty() && !c.meta.value(0).startsWith("due:2026-03-1")) {
            EXPECT_EQ("due:" + chips[0]->label(), c.meta.value(0)) << "the chip reads what the agent wrote";
        }
        EXPECT_GT(row->height(), 0);
        // The description adds a line under the text.
        AgentMessageCard plain(message("m", messageData({{"tasks", Array{proposal("p1", "Do it")}}})));
        showAt(plain, 352);
        // A row is taller than a bare one exactly when it has a description or any meta item to
        // show.
        EXPECT_EQ(row->height() > plain.proposalRows()[0]->height(), c.description || !c.meta.isEmpty());
    }
}

TEST_F(MessageCard, ALongDueTextIsCutShortWithTheWholeOfItInTheTooltip)
{
    const QString longText = QStringLiteral("once the launch review has happened and the team has agreed on scope");
    AgentMessageCard card(message("m", messageData({{"tasks", Array{proposal("p1", "Do it", {{"dueDate", longText}})}}})));
    showAt(card, 352);
    const QList<DueChip *> chips = card.proposalRows()[0]->findChildren<DueChip *>();
    ASSERT_EQ(chips.size(), 1);
    EXPECT_TRUE(chips[0]->label().endsWith(QChar(0x2026))) << chips[0]->label().toStdString();
    // chopped(1) drops the ellipsis, so what is left must be the start of the full text.
    EXPECT_TRUE(longText.startsWith(chips[0]->label().chopped(1)));
    EXPECT_LT(chips[0]->width(), card.proposalRows()[0]->width()) << "it fits the row";
    EXPECT_EQ(chips[0]->toolTip(), longText);
}

TEST_F(MessageCard, ActionsAreSignalsAndBusyDisablesEveryButton)
{
    AgentMessageCard card(message("m", messageData({{"tasks", Array{proposal("p1", "One"), proposal("p2", "Two")}}})));
    showAt(card, 352);
    QSignalSpy add(&card, &AgentMessageCard::addRequested);
    QSignalSpy addAll(&card, &AgentMessageCard::addAllRequested);
    QSignalSpy done(&card, &AgentMessageCard::doneRequested);
    QSignalSpy dismiss(&card, &AgentMessageCard::dismissRequested);

    QTest::mouseClick(card.proposalRows()[1]->addButton(), Qt::LeftButton);
    QTest::mouseClick(card.addAllButton(), Qt::LeftButton);
    QTest::mouseClick(card.doneButton(), Qt::LeftButton);
    QTest::mouseClick(card.dismissButton(), Qt::LeftButton);
    ASSERT_EQ(add.count(), 1);
    // The signal carries the clicked row's proposal, the second one here.
    EXPECT_EQ(add[0][0].value<AgentMessage::Proposal>().id, "p2");
    EXPECT_EQ(addAll.count(), 1);
    EXPECT_EQ(done.count(), 1);
    EXPECT_EQ(dismiss.count(), 1);

    card.setBusy(true);
    const QList<QAbstractButton *> buttons{card.proposalRows()[0]->addButton(), card.proposalRows()[1]->addButton(),
                                           card.addAllButton(), card.replyButton(), card.doneButton(),
                                           card.dismissButton()};
    // Each click is on a disabled button, so no signal is sent and the total stays at the four
    // from before.
    for (QAbstractButton *button : buttons) {
        EXPECT_FALSE(button->isEnabled()) << button->text().toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
    }
    EXPECT_EQ(add.count() + addAll.count() + done.count() + dismiss.count(), 4);

    // An update of the message keeps the card busy until told otherwise.
    card.setMessage(message("m", messageData({{"tasks", Array{proposal("p1", "One"), proposal("p2", "Two")}}})));
    EXPECT_FALSE(card.doneButton()->isEnabled());
    card.setBusy(false);
    for (QAbstractButton *button : buttons)
        EXPECT_TRUE(button->isEnabled()) << button->text().toStdString();
}

TEST_F(MessageCard, ProposalsBeingAddedDisableTheirRowsAndAddAllWhenNothingIsLeft)
{
    AgentMessageCard card(message("m", messageData({{"tasks", Array{proposal("p1", "One"), proposal("p2", "Two")}}})));
    showAt(card, 352);
    // Only p1 is being added. Its row is disabled, while p2 and add all stay enabled.
    card.setAdding({"p1"});
    EXPECT_FALSE(card.proposalRows()[0]->addButton()->isEnabled());
    EXPECT_TRUE(card.proposalRows()[1]->addButton()->isEnabled());
    EXPECT_TRUE(card.addAllButton()->isEnabled());
    card.setAdding({"p1", "p2"});
    // With every pending proposal being added, add all has nothing left and turns disabled. Done
    // is not affected.
    EXPECT_FALSE(card.addAllButton()->isEnabled());
    EXPECT_TRUE(card.doneButton()->isEnabled());
    card.setAdding({});
    EXPECT_TRUE(card.proposalRows()[0]->addButton()->isEnabled());
    EXPECT_TRUE(card.addAllButton()->isEnabled());
}

TEST_F(MessageCard, ReplyFieldSendsTrimmedTextAndKeepsADraftOnEscape)
{
    AgentMessageCard card(message("m", messageData()));
    showAt(card, 352);
    QSignalSpy replies(&card, &AgentMessageCard::replyRequested);
    ASSERT_FALSE(card.replying());
    EXPECT_FALSE(card.replyField()->isVisible());

    QTest::mouseClick(card.replyButton(), Qt::LeftButton);
    EXPECT_TRUE(card.replying());
    EXPECT_TRUE(card.replyField()->isVisible());
    EXPECT_FALSE(card.replyButton()->isVisible());
    EXPECT_FALSE(card.doneButton()->isVisible());

    // Blank after trimming: Send is disabled, and Return does nothing.
    QTest::keyClicks(card.replyField(), "  ");
    // Shift+Return puts in a line break instead of sending, so the field holds only spaces and a
    // newline.
    QTest::keyClick(card.replyField(), Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(card.replyField(), " ");
    EXPECT_FALSE(card.sendButton()->isEnabled());
    QTest::keyClick(card.replyField(), Qt::Key_Return);
    EXPECT_TRUE(card.replying());
    EXPECT_EQ(replies.count(), 0);

    // Escape keeps the draft for the next Reply.
    card.replyField()->clear();
    QTest::keyClicks(card.replyField(), "Sure,");
    QTest::keyClick(card.replyField(), Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(card.replyField(), "tomorrow ");
    // The draft keeps the raw text, untrimmed.
    EXPECT_EQ(card.draft(), "Sure,\ntomorrow ");
    QTest::keyClick(card.replyField(), Qt::Key_Escape);
    EXPECT_FALSE(card.replying());
    EXPECT_TRUE(card.replyButton()->isVisible());
    QTest::mouseClick(card.replyButton(), Qt::LeftButton);
    EXPECT_EQ(card.draft(), "Sure,\ntomorrow ");
    EXPECT_TRUE(card.sendButton()->isEnabled());

    // While busy Send is disabled, but Return still sends.
    card.setBusy(true);
    EXPECT_FALSE(card.sendButton()->isEnabled());
    EXPECT_TRUE(card.replyField()->isEnabled());
    QTest::keyClick(card.replyField(), Qt::Key_Return);
    ASSERT_EQ(replies.count(), 1);
    // Sending trims the ends but keeps the inner line break.
    EXPECT_EQ(replies[0][0].toString(), "Sure,\ntomorrow");
    EXPECT_FALSE(card.replying());
    card.setBusy(false);
    QTest::mouseClick(card.replyButton(), Qt::LeftButton);
    // A sent reply leaves no draft behind.
    EXPECT_EQ(card.draft(), "");
}

TEST_F(MessageCard, ReplyFieldGrowsFromOneToFourLines)
{
    AgentMessageCard card(message("m", messageData()));
    showAt(card, 352);
    card.startReply();
    ReplyField *field = card.replyField();
    const int oneLine = field->height();
    QList<int> heights{oneLine};
    // Each turn adds a line, so heights[i] is the height at i + 1 lines. The field grows up to
    // four lines and then holds its height.
    for (int i = 0; i < 5; ++i) {
        QTest::keyClick(field, Qt::Key_Return, Qt::ShiftModifier);
        QTest::keyClicks(field, "more");
        heights.append(field->height());
    }
    EXPECT_EQ(field->visibleLines(), 4);
    EXPECT_LT(heights[0], heights[1]);
    EXPECT_LT(heights[1], heights[2]);
    EXPECT_LT(heights[2], heights[3]);
    EXPECT_EQ(heights[3], heights[4]);
    EXPECT_EQ(heights[4], heights[5]);
}

TEST_F(MessageCard, KeyboardReachesEveryControlInReadingOrder)
{
    QWidget window;
    auto *card = new AgentMessageCard(
        message("m", messageData({{"link", Map{{"url", "https://example.com"}}},
                                  {"tasks", Array{proposal("p1", "One"), proposal("p2", "Two")}}})),
        &window);
    window.resize(352, 400);
    card->setFixedWidth(352);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // The walk starts at the dismiss button, the first control in reading order.
    card->dismissButton()->setFocus(Qt::TabFocusReason);
    QStringList reached;
    for (int i = 0; i < 7; ++i) {
        QWidget *focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        // A control is named by its accessible name, or by its button text when it has none. The
        // link is named by its URL here.
        reached.append(focused->accessibleName().isEmpty() ? static_cast<QAbstractButton *>(focused)->text()
                                                           : focused->accessibleName());
        QTest::keyClick(focused, Qt::Key_Tab);
    }
    EXPECT_EQ(reached, (QStringList{"Dismiss this message", "https://example.com", "Add task: One", "Add task: Two", "Add all 2",
                                    "Reply", "Done"}));
    // Return runs the focused button.
    QSignalSpy done(card, &AgentMessageCard::doneRequested);
    card->doneButton()->setFocus(Qt::TabFocusReason);
    // Return on the focused Done button sends doneRequested once.
    QTest::keyClick(card->doneButton(), Qt::Key_Return);
    EXPECT_EQ(done.count(), 1);
}

// The buttons Tab reaches from the dismiss button on, as their names.
QStringList tabWalk(AgentMessageCard &card, int steps)
{
    card.dismissButton()->setFocus(Qt::TabFocusReason);
    QStringList reached;
    for (int i = 0; i < steps; ++i) {
        QWidget *focused = QApplication::focusWidget();
        // The walk stops as soon as focus leaves this card.
        if (!focused || !card.isAncestorOf(focused))
            break;
        // A row's add button is reported by its proposal's id, so the walk can be compared with
        // the ids shown.
        const auto *row = qobject_cast<ProposedTaskRow *>(focused->parentWidget());
        reached.append(row ? row->proposal().id
                           : focused->accessibleName().isEmpty() ? static_cast<QAbstractButton *>(focused)->text()
                                                                 : focused->accessibleName());
        QTest::keyClick(focused, Qt::Key_Tab);
    }
    return reached;
}

// This builds proposals p0, p1, … with texts "Row 0", "Row 1", …, and fills `ids` in the same
// order when it is given.
Array numberedProposals(int count, QStringList *ids = nullptr)
{
    Array tasks;
    for (int i = 0; i < count; ++i) {
        tasks.append(proposal(QStringLiteral("p%1").arg(i), QStringLiteral("Row %1").arg(i)));
        if (ids)
            ids->append(QStringLiteral("p%1").arg(i));
    }
    return tasks;
}

QStringList rowIds(const AgentMessageCard &card)
{
    QStringList ids;
    for (ProposedTaskRow *row : card.proposalRows())
        ids.append(row->proposal().id);
    return ids;
}

TEST_F(MessageCard, AMessageOfManyProposalsShowsThemAPageAtATimeInReadingOrder)
{
    constexpr int page = AgentMessageCard::kPageRows;
    // That makes three full pages and a fourth page of 7 rows.
    constexpr int count = 3 * page + 7;
    QStringList ids;
    const Array tasks = numberedProposals(count, &ids);
    // A second message's card is made in between, so the card's widgets do
    // not stand together in the window's focus chain.
    QWidget window;
    auto *column = new QVBoxLayout(&window);
    auto *card = new AgentMessageCard(message("m", messageData({{"tasks", tasks}})), &window);
    column->addWidget(card);
    auto *other = new AgentMessageCard(message("m2", messageData({{"tasks", Array{proposal("q1", "Other")}}})), &window);
    column->addWidget(other);
    window.resize(380, 900);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // Add all counts every pending proposal, not just the page shown.
    const QStringList footer{QStringLiteral("Add all %1").arg(count), "Reply", "Done"};
    const auto range = [](int first, int last, int total) {
        // The pager text uses an en dash; the second page reads "page+1–2·page of count".
        return QStringLiteral("%1–%2 of %3").arg(first).arg(last).arg(total);
    };

    struct Step
    {
        const char *name;
        std::function<void()> act;
        int firstRow;
        int rows;
        QString text;
        QStringList pager; // the pager's buttons Tab reaches
    };
    // showPage clamps its index. 99 gives the last page, index 3, with its 7 rows, and -1 gives
    // the first page.
    const QList<Step> steps = {
        {"first page", [] {}, 0, page, range(1, page, count), {"Next proposals"}},
        {"next", [&] { card->nextButton()->click(); }, page, page, range(page + 1, 2 * page, count), {"Previous proposals", "Next proposals"}},
        {"past the end", [&] { card->showPage(99); }, 3 * page, 7, range(3 * page + 1, count, count), {"Previous proposals"}},
        {"previous", [&] { card->previousButton()->click(); }, 2 * page, page, range(2 * page + 1, 3 * page, count),
         {"Previous proposals", "Next proposals"}},
        {"before the start", [&] { card->showPage(-1); }, 0, page, range(1, page, count), {"Next proposals"}},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        step.act();
        EXPECT_EQ(rowIds(*card), ids.mid(step.firstRow, step.rows));
        EXPECT_EQ(card->pageText(), step.text);
        // Previous stays in the card even on the first page; the expected pager list shows that
        // Tab does not reach it there.
        EXPECT_TRUE(card->previousButton()->isVisibleTo(card));
        QStringList expected{"Dismiss this message"};
        expected += ids.mid(step.firstRow, step.rows);
        expected += step.pager;
        expected += footer;
        // The walk runs only as many steps as the expected list holds.
        const QStringList walked = tabWalk(*card, int(expected.size()));
        EXPECT_EQ(walked, expected) << walked.join(',').toStdString();
    }

    // Next, pressed from the keyboard onto the last page, turns disabled
    // there: the focus stays on the pager, on Previous.
    card->showPage(2);
    card->nextButton()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(card->nextButton(), Qt::Key_Space);
    // Next from page 2 reaches page 3, the last one.
    EXPECT_EQ(card->page(), 3);
    EXPECT_EQ(QApplication::focusWidget(), card->previousButton());

    // A later message value that moves a row to the front and adds one at
    // the end keeps the page and the reading order; the page count follows.
    card->showPage(0);
    Array moved{proposal("p5", "Row 5")};
    for (int i = 0; i < count; ++i)
        if (i != 5)
            moved.append(proposal(ids[i], QStringLiteral("Row %1").arg(i)));
    moved.append(proposal("late", "Late"));
    card->setMessage(message("m", messageData({{"tasks", moved}})));
    QStringList movedIds{"p5"};
    // The first page is p5, then p0 to p4, then p6 and on, until the page is full.
    for (int i = 0; movedIds.size() < page; ++i)
        if (i != 5)
            movedIds.append(ids[i]);
    EXPECT_EQ(rowIds(*card), movedIds);
    // The page count follows the new total, which includes "late".
    EXPECT_EQ(card->pageText(), range(1, page, count + 1));
    const QStringList walked = tabWalk(*card, page + 5);
    EXPECT_EQ(walked.mid(1, page), movedIds) << walked.join(',').toStdString();
    EXPECT_EQ(walked.mid(page + 1), (QStringList{"Next proposals", QStringLiteral("Add all %1").arg(count + 1), "Reply", "Done"}));

    // A message that shrinks under the page shown shows its new last page;
    // one that fits a page has no pager.
    card->showPage(3);
    // 2·page + 1 proposals make three pages, so page 3 clamps to 2. That page holds only the last
    // proposal.
    card->setMessage(message("m", messageData({{"tasks", numberedProposals(2 * page + 1)}})));
    EXPECT_EQ(card->page(), 2);
    EXPECT_EQ(rowIds(*card), QStringList{QStringLiteral("p%1").arg(2 * page)});
    // Exactly one page: there is no pager, and the page text is empty.
    card->setMessage(message("m", messageData({{"tasks", numberedProposals(page)}})));
    EXPECT_EQ(card->page(), 0);
    EXPECT_EQ(rowIds(*card), ids.mid(0, page));
    EXPECT_FALSE(card->previousButton()->isVisibleTo(card));
    EXPECT_EQ(card->pageText(), QString());
}

TEST_F(MessageCard, ACardIsAsTallForThousandsOfProposalsAsForTwoPages)
{
    const auto heightWith = [](int count) {
        QWidget window;
        auto *column = new QVBoxLayout(&window);
        auto *card = new AgentMessageCard(message("m", messageData({{"tasks", numberedProposals(count)}})), &window);
        column->addWidget(card);
        column->addStretch(1);
        window.resize(380, 2000);
        window.show();
        // Lets the layout settle before the height is read.
        QApplication::processEvents();
        EXPECT_EQ(card->proposalRows().size(), AgentMessageCard::kPageRows) << count;
        return card->height();
    };
    // Only one page of rows is ever built, so 5000 proposals give a card as tall as two pages'
    // worth.
    EXPECT_EQ(heightWith(5000), heightWith(2 * AgentMessageCard::kPageRows));
}

TEST_F(MessageCard, AHugeTitleIsClampedWithTheWholeOfItInTheTooltip)
{
    // This builds a title of about 300000 characters from the phrase.
    const QString title = longText(QStringLiteral("Ship the deck friday "), 300000);
    AgentMessageCard card(message("m", messageData({{"title", title}, {"body", "Short body"}})));
    showAt(card, 352);
    const QStringList lines = card.titleText()->lines(card.titleText()->width());
    // The title is cut to kTitleLines lines, the last ending in an ellipsis.
    ASSERT_EQ(lines.size(), AgentMessageCard::kTitleLines);
    EXPECT_TRUE(lines.last().endsWith(QChar(0x2026))) << lines.last().toStdString();
    EXPECT_LT(card.height(), 400) << "the title fills the card";
    // The tooltip holds the whole title, HTML-escaped.
    EXPECT_TRUE(card.titleText()->toolTip().contains(title.toHtmlEscaped()));
    // A short title shows whole.
    AgentMessageCard plain(message("m", messageData({{"title", "Two things"}})));
    showAt(plain, 352);
    EXPECT_EQ(plain.titleText()->lines(plain.titleText()->width()), QStringList{"Two things"});
}

} // namespace
