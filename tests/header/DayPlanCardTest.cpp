// The day-plan card's texts by hour, name, counts and draft, and the draft
// popover: styled text from the markdown, never markup; links only to the web.
#include "Clock.h"
#include "DayPlanCard.h"
#include "MirvonPopover.h"
#include "ReduceMotion.h"
#include "TestAuth.h"

#include <QLabel>
#include <QPointer>
#include <QScopeGuard>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QGraphicsEffect>

#include "TextPrinting.h"

#include <gtest/gtest.h>

namespace {

// Tests that pin the time with Clock::set rely on TearDown resetting it, so a pinned hour does not
// leak into later tests.
class DayPlanCardTest : public ::testing::Test
{
protected:
    void TearDown() override { Clock::reset(); }
    // Only the time of day varies; the day stays fixed.
    static void at(int hour, int minute)
    {
        Clock::set(QDateTime(QDate(2026, 3, 10), QTime(hour, minute)));
    }

    TestAuth auth;
};

TEST_F(DayPlanCardTest, SymbolAndGreetingFollowTheHour)
{
    auth.signIn("uid-ana", std::nullopt, "Ana Lindqvist");
    struct Case
    {
        int hour, minute;
        const char *symbol;
        const char *greeting;
    };
    // Cases sit on each boundary: 4:59 is still night, 5:00 starts morning, 11:59 is its last
    // minute, 12:00 afternoon, 17:00 evening, 21:59 its last minute, 22:00 night again; the
    // greeting uses the first word of "Ana Lindqvist".
    const Case cases[] = {
        {4, 59, "moon.stars", "Still up, Ana"},     {5, 0, "sunrise", "Good morning, Ana"},
        {11, 59, "sunrise", "Good morning, Ana"},   {12, 0, "cup.and.saucer", "Afternoon, Ana"},
        {17, 0, "sunset", "Evening, Ana"},          {21, 59, "sunset", "Evening, Ana"},
        {22, 0, "moon.stars", "Still up, Ana"},
    };
    // A single card is reused; the loop calls refresh() after each clock change to recompute the
    // symbol and greeting.
    DayPlanCard card(&auth.service, {});
    for (const Case &c : cases) {
        at(c.hour, c.minute);
        card.refresh();
        EXPECT_EQ(card.symbol(), c.symbol) << c.hour << ":" << c.minute;
        EXPECT_EQ(card.greetingText(), c.greeting) << c.hour << ":" << c.minute;
    }
}

// The card enters as a picture of itself; counts that change while it
// enters are drawn at once, not only once it has settled.
TEST_F(DayPlanCardTest, CountsChangedDuringTheEntranceAreDrawnAtOnce)
{
    // Motion is on for this test only; the guard restores the override to true, as the environment
    // sets it, even when an ASSERT returns early.
    ReduceMotion::setOverride(false);
    const auto motionOff = qScopeGuard([] { ReduceMotion::setOverride(true); });
    QWidget window;
    window.resize(420, 300);
    DayPlanCard card(&auth.service, {}, &window);
    card.setGeometry(20, 20, 380, 260);
    card.setCounts(12, 3, 1);
    auto *summary = card.findChild<QLabel *>(QStringLiteral("summary"));
    ASSERT_NE(summary, nullptr);
    // Counts paint events on the summary label; returning false lets each paint go through.
    struct : QObject
    {
        int paints = 0;
        bool eventFilter(QObject *, QEvent *event) override
        {
            paints += event->type() == QEvent::Paint;
            return false;
        }
    } watch;
    summary->installEventFilter(&watch);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The entrance is a graphics effect on the summary's parent; the QPointer turns null when the
    // effect is deleted, which marks the end of the entrance.
    const QPointer<QGraphicsEffect> entrance = summary->parentWidget()->graphicsEffect();
    ASSERT_TRUE(entrance) << "the card did not enter";
    // Waits for the first paint or the end of the entrance; the next check then requires that the
    // first paint came while the effect still existed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !entrance || watch.paints > 0; }, 5000));
    ASSERT_TRUE(entrance) << "the entrance ended before the card was first drawn";

    const int before = watch.paints;
    // The label must repaint with the new count while the effect is alive; had the repaint waited
    // for the entrance to end, the effect would already be gone.
    card.setCounts(13, 3, 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return watch.paints > before; }, 5000)) << "the new count was never drawn";
    EXPECT_TRUE(entrance) << "the new count was drawn only once the entrance had ended";
}

TEST_F(DayPlanCardTest, TheNamePartIsTheFirstWordOfTheDisplayName)
{
    at(9, 0);
    struct Case
    {
        std::optional<QString> displayName;
        const char *greeting;
    };
    // No name or a blank one drops the ", name" part; leading spaces are skipped, so "  Ana Maria"
    // greets "Ana".
    const Case cases[] = {
        {std::nullopt, "Good morning"},
        {"   ", "Good morning"},
        {"  Ana Maria", "Good morning, Ana"},
        {"Ana", "Good morning, Ana"},
    };
    for (const Case &c : cases) {
        auth.signIn("uid", std::nullopt, c.displayName);
        // A new card per case, built after the sign-in, so the greeting reflects the user current
        // at construction.
        DayPlanCard card(&auth.service, {});
        EXPECT_EQ(card.greetingText(), c.greeting);
    }
}

TEST_F(DayPlanCardTest, TheSummaryLineAndTheDraftTexts)
{
    struct Case
    {
        int open, planned;
        const char *summary;
    };
    // The third count stays 7 and never shows. Traced: planned 0 reads "nothing due today" instead
    // of "0 due today", while open 0 still reads "0 open".
    const Case cases[] = {
        {1, 0, "1 open, nothing due today"},
        {0, 3, "0 open, 3 due today"},
        {2, 1, "2 open, 1 due today"},
        {12, 2, "12 open, 2 due today"},
    };
    DayPlanCard card(&auth.service, {});
    for (const Case &c : cases) {
        card.setCounts(c.open, c.planned, 7);
        EXPECT_EQ(card.summaryText(), c.summary);
    }
    EXPECT_EQ(card.lineText(), "Pick the one that matters. The rest can wait.");
    EXPECT_EQ(card.buttonText(), "Plan my day");
    // Setting a draft switches both the line and the button text.
    card.setDraft(MirvonDraft{"standup", "2026-03-10", "Ship it."});
    EXPECT_EQ(card.lineText(), "Mirvon has a line for you.");
    EXPECT_EQ(card.buttonText(), "Read today's line");
}

TEST_F(DayPlanCardTest, TheButtonTogglesThePopoverWithTheDraftOrTheNoticeAndTheCheckInCard)
{
    int made = 0;
    // The factory counts the check-in widgets it makes; each opening of the popover calls it once,
    // so two openings give made == 2.
    DayPlanCard card(&auth.service, [&] {
        ++made;
        auto *checkIn = new QLabel(QStringLiteral("check-in"));
        checkIn->setObjectName(QStringLiteral("checkIn"));
        return checkIn;
    });
    card.show();
    auto *button = card.findChild<QWidget *>(QStringLiteral("draftButton"));
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(card.isDraftOpen());
    MirvonPopover *popover = card.draftPopover();
    ASSERT_NE(popover, nullptr);
    auto *notice = popover->findChild<QLabel *>(QStringLiteral("notice"));
    ASSERT_NE(notice, nullptr);
    // Without a draft the popover shows the notice and has no text view.
    EXPECT_EQ(notice->text(), MirvonPopover::notWrittenNotice);
    EXPECT_EQ(popover->text(), nullptr);
    EXPECT_NE(popover->findChild<QLabel *>(QStringLiteral("checkIn")), nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_FALSE(card.isDraftOpen());

    card.setDraft(MirvonDraft{"standup", "2026-03-10", "**Ship** the deck."});
    card.toggleDraft();
    ASSERT_NE(card.draftPopover(), nullptr);
    ASSERT_NE(card.draftPopover()->text(), nullptr);
    // The bold markers are gone from the plain text; only the styled words remain.
    EXPECT_EQ(card.draftPopover()->text()->toPlainText(), "Ship the deck.");
    EXPECT_EQ(made, 2);
}

// Every fragment of the document with its text and format.
QList<QTextFragment> fragments(const QTextDocument &document)
{
    QList<QTextFragment> all;
    // Walks each block in order, then each fragment inside it.
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            all.append(it.fragment());
    return all;
}

TEST(DraftText, InlineStylesAndWebLinksOnlyMarkupStaysText)
{
    QTextDocument document;
    MirvonPopover::fillDocument(document,
                                "Hi **bold** and *it*\n\n<b>not bold</b> <img src=\"https://x.example/p.png\">\n"
                                "[site](https://example.com/a?b=1) [bad](javascript:alert) `code`\n# not a heading");
    // Only emphasis, link and code markers are removed; HTML tags, the image tag and "# " stay as
    // literal text, and the link with a non-web target keeps its text "bad" without becoming an
    // anchor.
    EXPECT_EQ(document.toPlainText(),
              "Hi bold and it\n\n<b>not bold</b> <img src=\"https://x.example/p.png\">\nsite bad code\n# not a heading");
    // Line breaks and the blank line stay as typed: one block per line.
    EXPECT_EQ(document.blockCount(), 5);
    QStringList bold, italic, links, code;
    for (const QTextFragment &f : fragments(document)) {
        const QTextCharFormat format = f.charFormat();
        // No fragment may be an image format, so the image tag is never turned into a picture.
        EXPECT_FALSE(format.isImageFormat()) << f.text().toStdString();
        if (format.fontWeight() >= QFont::Bold)
            bold.append(f.text());
        if (format.fontItalic())
            italic.append(f.text());
        if (format.isAnchor())
            links.append(f.text() + " -> " + format.anchorHref());
        // Code spans are found by their monospace font family.
        if (format.fontFamilies().toStringList().contains("monospace"))
            code.append(f.text());
    }
    EXPECT_EQ(bold, QStringList{"bold"});
    EXPECT_EQ(italic, QStringList{"it"});
    EXPECT_EQ(links, QStringList{"site -> https://example.com/a?b=1"});
    EXPECT_EQ(code, QStringList{"code"});
    EXPECT_EQ(document.toHtml().contains("<img"), false);
}

TEST(DraftText, ALongDraftScrollsInsideItsAreaAndLinksOpenOnlyOnTheWeb)
{
    QString markdown;
    // Sixty lines exceed the maximum, so the text area is clamped to maxTextHeight and scrolls
    // inside it.
    for (int i = 0; i < 60; ++i)
        markdown += QStringLiteral("Line %1 of a long draft\n").arg(i);
    MirvonPopover popover(MirvonDraft{"standup", "2026-03-10", markdown}, nullptr);
    ASSERT_NE(popover.text(), nullptr);
    EXPECT_EQ(popover.text()->height(), MirvonPopover::maxTextHeight);
    EXPECT_EQ(popover.width(), MirvonPopover::popoverWidth);

    QList<QUrl> opened;
    // The opener replaces opening URLs, so the test records each one instead of launching a
    // browser.
    popover.setOpener([&](const QUrl &url) { opened.append(url); });
    Q_EMIT popover.text()->anchorClicked(QUrl("https://example.com/x"));
    Q_EMIT popover.text()->anchorClicked(QUrl("file:///etc/passwd"));
    // Only the https link reaches the opener; the file URL is dropped.
    EXPECT_EQ(opened, QList<QUrl>{QUrl("https://example.com/x")});

    MirvonPopover shortOne(MirvonDraft{"standup", "2026-03-10", "One line."}, nullptr);
    // A one-line draft stays below the maximum height rather than being padded to it.
    EXPECT_LT(shortOne.text()->height(), MirvonPopover::maxTextHeight);
}

} // namespace
