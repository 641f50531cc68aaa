// The composer's and the add rows' handling of a typed line: the hint, what
// is accepted, the section defaults (with a Sunday among the days) and how a
// typed day wins over them.
#include "WindowFixtures.h"

#include "Clock.h"
#include "Composer.h"
#include "HandButton.h"
#include "InlineAdd.h"
#include "UIState.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Fixes Clock at 10:00 on the given day for as long as the object lives and resets it on
// destruction. The loops below build one per case, so each case sees its own day and later tests
// see the real clock again.
struct PinnedClock
{
    explicit PinnedClock(QDate day) { Clock::set(QDateTime(day, QTime(10, 0))); }
    ~PinnedClock() { Clock::reset(); }
};

// A Section with only its id set, the one field the defaults cases vary.
MainWindow::Section section(const char *id)
{
    MainWindow::Section s;
    s.id = QString::fromLatin1(id);
    return s;
}

// With the clock on Wednesday 11 March, "friday" is two days on, so the hint reads 13 Mar. A line
// with no day, such as "call mum later", reads No date. Blanks enable the button, but submitting
// them adds nothing and keeps them in the field. So do a line of only a tag and priority, and a
// line of only a day. A full line is added without its day and tag, and the field and button
// reset.
TEST(ComposerLine, HintsTheDayAndAcceptsOnlyLinesWithText)
{
    PinnedClock clock(QDate(2026, 3, 11)); // a Wednesday
    EXPECT_EQ(Composer::hint("call mum"), "Today \u00B7 \u21A9");
    EXPECT_EQ(Composer::hint("call mum later"), "No date \u00B7 \u21A9");
    EXPECT_EQ(Composer::hint("ship the deck friday #eng"), "13 Mar \u00B7 \u21A9");
    EXPECT_EQ(Composer::hint("call mum tomorrow"), "Tomorrow \u00B7 \u21A9");

    QList<QuickAddParser::Result> added;
    UIState ui;
    Composer composer(Composer::placeholderText, [&](const QuickAddParser::Result &r) { added.append(r); }, &ui);
    EXPECT_EQ(composer.field()->placeholderText(), "Add a task\u2026 try \"ship the deck friday #eng\"");
    EXPECT_FALSE(composer.addButton()->isEnabled());
    QTest::keyClicks(composer.field(), "   ");
    EXPECT_TRUE(composer.addButton()->isEnabled()) << "blanks enable the button";
    composer.submit();
    EXPECT_TRUE(added.isEmpty());
    EXPECT_EQ(composer.field()->text(), "   ") << "a line without text stays";
    for (const char *line : {"#eng !high", "friday"}) {
        composer.field()->setText(QString::fromLatin1(line));
        composer.submit();
        EXPECT_TRUE(added.isEmpty()) << line;
    }

    composer.field()->setText(QStringLiteral("ship the deck friday #eng"));
    EXPECT_EQ(composer.hintLabel()->text(), "13 Mar \u00B7 \u21A9");
    QTest::keyClick(composer.field(), Qt::Key_Return);
    ASSERT_EQ(added.size(), 1);
    EXPECT_EQ(added[0].text, "ship the deck");
    EXPECT_EQ(added[0].tags, QStringList{"eng"});
    EXPECT_EQ(added[0].dueDate, "2026-03-13");
    EXPECT_EQ(composer.field()->text(), "");
    EXPECT_FALSE(composer.addButton()->isEnabled());
}

// setActiveWindow is needed because hasFocus only reports true inside the active window. A request
// for another target leaves the focus where it is. A request made while the composer is hidden is
// dropped rather than kept for show().
TEST(ComposerLine, TakesTheFocusOnlyForItsOwnRequestWhileShown)
{
    UIState ui;
    QWidget window;
    auto *composer = new Composer(Composer::placeholderText, {}, &ui, &window);
    auto *other = new QLineEdit(&window);
    window.show();
    QApplication::setActiveWindow(&window);
    other->setFocus();
    ui.requestFocus(UIState::Target::search);
    EXPECT_FALSE(composer->field()->hasFocus());
    ui.requestFocus(UIState::Target::composer);
    EXPECT_TRUE(composer->field()->hasFocus());
    other->setFocus();
    composer->hide();
    ui.requestFocus(UIState::Target::composer);
    composer->show();
    EXPECT_FALSE(composer->field()->hasFocus()) << "a request made while hidden is not replayed";
}

// An empty defaults value means the section offers no add row at all.
struct DefaultsCase
{
    const char *name;
    QDate day;
    const char *section;
    MainWindow::ListView view;
    bool searching;
    std::optional<InlineAdd::Defaults> defaults;
};

// From Wednesday the 11th, this week defaults to tomorrow, the 12th. From Sunday the 15th there is
// no tomorrow left in the week, so it uses the day itself. Next week is Monday the 16th from both
// days, and later is the Monday after, the 23rd. Tag sections and no date get empty defaults,
// while overdue, unknown ids, the completed view and any search get no row.
TEST(InlineAddDefaults, FollowTheSectionAndTheDay)
{
    using D = InlineAdd::Defaults;
    const QDate wednesday(2026, 3, 11), sunday(2026, 3, 15);
    const auto dates = MainWindow::ListView::dates;
    const DefaultsCase cases[] = {
        {"overdue gets no row", wednesday, "overdue", dates, false, std::nullopt},
        {"today", wednesday, "today", dates, false, D{std::nullopt, true}},
        {"this week: tomorrow", wednesday, "thisWeek", dates, false, D{"2026-03-12", false}},
        {"this week on a Sunday: the day itself", sunday, "thisWeek", dates, false, D{"2026-03-15", false}},
        {"next week", wednesday, "nextWeek", dates, false, D{"2026-03-16", false}},
        {"next week from a Sunday", sunday, "nextWeek", dates, false, D{"2026-03-16", false}},
        {"later", wednesday, "later", dates, false, D{"2026-03-23", false}},
        {"no date", wednesday, "noDate", dates, false, D{}},
        {"unknown id", wednesday, "elsewhere", dates, false, std::nullopt},
        {"any tag section", wednesday, "tag_eng", MainWindow::ListView::tags, false, D{}},
        {"completed view", wednesday, "done_2026-03-10", MainWindow::ListView::completed, false, std::nullopt},
        {"searching", wednesday, "today", dates, true, std::nullopt},
    };
    // The clock is pinned anew for each case and released at the end of its iteration.
    for (const DefaultsCase &c : cases) {
        PinnedClock clock(c.day);
        EXPECT_EQ(InlineAdd::defaultsFor(section(c.section), c.view, c.searching), c.defaults) << c.name;
    }
}

// tag is the row's own tag, and defaults are its section's. The last four fields are the expected
// task.
struct LineCase
{
    const char *line;
    std::optional<QString> tag;
    InlineAdd::Defaults defaults;
    QStringList tags;
    std::optional<QString> due;
    bool onToday;
};

// A typed day replaces the section's date: friday in today gives the 13th, off today, and today in
// this week gives the 11th, on today. "later" is no typed day, so the defaults stand. The row's
// tag follows the typed ones and is skipped when it matches exactly, but #ENG and eng both stay.
TEST(InlineAddLine, TypedDayWinsOverTheSectionsAndTheTagIsAddedOnce)
{
    PinnedClock clock(QDate(2026, 3, 11));
    const InlineAdd::Defaults today{std::nullopt, true}, week{QStringLiteral("2026-03-12"), false}, none{};
    const LineCase cases[] = {
        {"call mum", std::nullopt, today, {}, std::nullopt, true},
        {"call mum later", std::nullopt, today, {}, std::nullopt, true},
        {"call mum friday", std::nullopt, today, {}, "2026-03-13", false},
        {"call mum today", std::nullopt, week, {}, "2026-03-11", true},
        {"call mum later", std::nullopt, week, {}, "2026-03-12", false},
        {"call mum", QStringLiteral("eng"), none, {"eng"}, std::nullopt, false},
        {"call mum #ops", QStringLiteral("eng"), none, {"ops", "eng"}, std::nullopt, false},
        {"call mum #eng", QStringLiteral("eng"), none, {"eng"}, std::nullopt, false},
        {"call mum #ENG", QStringLiteral("eng"), none, {"ENG", "eng"}, std::nullopt, false},
    };
    for (const LineCase &c : cases) {
        std::optional<TaskStore::NewTask> added;
        // The callback merges the parsed line with the case's defaults the way the window would.
        InlineAdd row(c.tag, [&](const QuickAddParser::Result &r) { added = InlineAdd::newTask(r, c.defaults); });
        row.beginEditing();
        row.field()->setText(QString::fromLatin1(c.line));
        row.submit();
        ASSERT_TRUE(added) << c.line;
        EXPECT_EQ(added->text, "call mum") << c.line;
        EXPECT_EQ(added->tags, c.tags) << c.line;
        EXPECT_EQ(added->dueDate, c.due) << c.line;
        EXPECT_EQ(added->onToday, c.onToday) << c.line;
        EXPECT_TRUE(row.editing()) << "stays open for the next line";
        EXPECT_EQ(row.field()->text(), "");
    }
}

// A text-less line ends editing but its text returns at the next edit, while Escape discards it.
// show() is needed so the mouse click reaches the row.
TEST(InlineAddLine, EscapeCancelsAndALineWithoutTextEndsEditingButStays)
{
    int adds = 0;
    InlineAdd row(std::nullopt, [&](const QuickAddParser::Result &) { ++adds; });
    row.show();
    row.beginEditing();
    row.field()->setText(QStringLiteral("#eng"));
    row.submit();
    EXPECT_EQ(adds, 0);
    EXPECT_FALSE(row.editing());
    row.beginEditing();
    EXPECT_EQ(row.field()->text(), "#eng") << "comes back at the next edit";
    QTest::keyClick(row.field(), Qt::Key_Escape);
    EXPECT_FALSE(row.editing());
    row.beginEditing();
    EXPECT_EQ(row.field()->text(), "");
    row.cancel();
    // The click lands 4 px in from the right edge at mid height, not on the row's left side.
    QTest::mouseClick(&row, Qt::LeftButton, {}, QPoint(row.width() - 4, row.height() / 2));
    EXPECT_TRUE(row.editing()) << "a click anywhere on the row starts editing";
}

} // namespace
