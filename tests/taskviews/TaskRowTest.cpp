/*
 * Unit tests for TaskRow and its parts, driven by FakeTaskActions, which records each store call
 * as text in calls and any written field map in fields. A test hands the row an MTask with
 * setTask, reads back its meta line, title, check box, hover buttons and context menu, then clicks
 * or triggers entries and compares the recorded calls. The row never changes its own task: a new
 * state arrives only when the test calls setTask again, as a store listener would. Clock and
 * ReduceMotion are process-wide; the tests that change them set them back before returning.
 */
#include "Clock.h"
#include "DateISO.h"
#include "DueChip.h"
#include "FakeTaskActions.h"
#include "HandButton.h"
#include "ReduceMotion.h"
#include "MetaBit.h"
#include "SymbolButton.h"
#include "SystemColor.h"
#include "TagChip.h"
#include "TaskCheck.h"
#include "TaskRow.h"
#include "TaskTitle.h"
#include "Theme.h"

#include <QLayout>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Today is 2026-03-10 (a Tuesday), pinned by the test environment.
MTask makeTask(const QString &text = QStringLiteral("Ship the deck"))
{
    // Only id and text are set; every other field keeps its MTask default, which the meta table
    // treats as a bare task.
    MTask task;
    task.id = QStringLiteral("t1");
    task.text = text;
    return task;
}

// The meta line as text: "due:Today:muted", "bit:flag:High:red", "tag:#ops", "bit:repeat::muted[Every week]".
QStringList describeMeta(const TaskRow &row)
{
    // The named colours become words so expectations stay readable; any other colour falls back to
    // its hex name, so an unexpected tint shows up plainly in a failure message.
    auto tint = [](const QColor &c) -> QString {
        if (c == SystemColor::red())
            return QStringLiteral("red");
        if (c == SystemColor::orange())
            return QStringLiteral("orange");
        if (c == Theme::muted())
            return QStringLiteral("muted");
        return c.name();
    };
    QStringList items;
    // Items keep the row's own order; widgets of other types add nothing to the list.
    for (QWidget *w : row.metaItems()) {
        // Due chips say red only when overdue and muted otherwise, while bits append [tip] when
        // any tooltip is set, without its text.
        if (auto *due = qobject_cast<DueChip *>(w))
            items << QStringLiteral("due:%1:%2").arg(due->label(), due->overdue() ? "red" : "muted");
        else if (auto *bit = qobject_cast<MetaBit *>(w))
            items << QStringLiteral("bit:%1:%2:%3").arg(bit->icon(), bit->text(), tint(bit->tint()))
                         + (bit->toolTip().isEmpty() ? QString() : QStringLiteral("[tip]"));
        else if (auto *tag = qobject_cast<TagChip *>(w))
            items << QStringLiteral("tag:") + tag->text();
    }
    return items;
}

// One row of the meta table: edit changes a bare task, hideTag goes to setHideTag, hasMeta is the
// expected visibility of the meta line, and items the expected describeMeta output.
struct MetaCase
{
    const char *name;
    std::function<void(MTask &)> edit;
    std::optional<QString> hideTag;
    bool hasMeta;
    QStringList items;
};

// Among the rules fixed here: priority matching is case-sensitive, an unknown effort still shows
// an empty meta line, and a hidden tag that is the only tag leaves no meta line at all.
TEST(TaskRowMeta, TableOfTasks)
{
    const MetaCase cases[] = {
        {"text only", [](MTask &) {}, std::nullopt, false, {}},
        {"unknown effort: a meta line without items", [](MTask &t) { t.effort = QStringLiteral("huge"); }, std::nullopt, true, {}},
        {"known effort", [](MTask &t) { t.effort = QStringLiteral("short"); }, std::nullopt, true,
         {"bit:gauge.with.needle:An hour:muted"}},
        {"low priority", [](MTask &t) { t.priority = QStringLiteral("low"); }, std::nullopt, true, {"bit:flag:Low:muted"}},
        {"high priority", [](MTask &t) { t.priority = QStringLiteral("high"); }, std::nullopt, true, {"bit:flag:High:red"}},
        {"medium priority", [](MTask &t) { t.priority = QStringLiteral("medium"); }, std::nullopt, true,
         {"bit:flag:Medium:orange"}},
        {"capital HIGH is not high", [](MTask &t) { t.priority = QStringLiteral("HIGH"); }, std::nullopt, true,
         {"bit:flag:High:muted"}},
        {"due yesterday", [](MTask &t) { t.dueDate = QStringLiteral("2026-03-09"); }, std::nullopt, true,
         {"due:" + DateISO::dayLabel(QStringLiteral("2026-03-09")).value() + ":red"}},
        {"due today", [](MTask &t) { t.dueDate = QStringLiteral("2026-03-10"); }, std::nullopt, true, {"due:Today:muted"}},
        {"due tomorrow", [](MTask &t) { t.dueDate = QStringLiteral("2026-03-11"); }, std::nullopt, true,
         {"due:Tomorrow:muted"}},
        {"hidden tag", [](MTask &t) { t.tags = {QStringLiteral("eng"), QStringLiteral("ops")}; }, QStringLiteral("eng"),
         true, {"tag:#ops"}},
        {"all tags in order", [](MTask &t) { t.tags = {QStringLiteral("eng"), QStringLiteral("ops")}; }, std::nullopt,
         true, {"tag:#eng", "tag:#ops"}},
        {"hiding is case-sensitive", [](MTask &t) { t.tags = {QStringLiteral("Eng")}; }, QStringLiteral("eng"), true,
         {"tag:#Eng"}},
        {"only the hidden tag", [](MTask &t) { t.tags = {QStringLiteral("eng")}; }, QStringLiteral("eng"), false, {}},
        {"steps",
         [](MTask &t) {
             // Steps read done over total: one of three is ticked, so the bit shows 1/3.
             t.subtasks = {{QStringLiteral("a"), QStringLiteral("one"), true},
                           {QStringLiteral("b"), QStringLiteral("two"), false},
                           {QStringLiteral("c"), QStringLiteral("three"), false}};
         },
         std::nullopt, true, {"bit:checklist:1/3:muted"}},
        {"spaces as notes", [](MTask &t) { t.description = QStringLiteral("   "); }, std::nullopt, true,
         {"bit:text.alignleft::muted[tip]"}},
        {"repeat none", [](MTask &t) { t.repeatRule = QStringLiteral("none"); }, std::nullopt, false, {}},
        {"unknown repeat", [](MTask &t) { t.repeatRule = QStringLiteral("yearly"); }, std::nullopt, false, {}},
        {"fortnightly", [](MTask &t) { t.repeatRule = QStringLiteral("fortnightly"); }, std::nullopt, true,
         {"bit:repeat::muted[tip]"}},
        {"link without label", [](MTask &t) { t.link = MTask::Link{QStringLiteral("o1"), {}, {}, {}}; }, std::nullopt,
         false, {}},
        {"link with label", [](MTask &t) { t.link = MTask::Link{{}, QStringLiteral("k1"), {}, QStringLiteral("Grow ARR")}; },
         std::nullopt, true, {"bit:target:Grow ARR:muted"}},
        {"everything, in order",
         [](MTask &t) {
             // The expected list fixes the meta order: due, priority, effort, steps, notes,
             // repeat, link, then tags.
             t.dueDate = QStringLiteral("2026-03-10");
             t.priority = QStringLiteral("high");
             t.effort = QStringLiteral("quick");
             t.subtasks = {{QStringLiteral("a"), QStringLiteral("one"), false}};
             t.description = QStringLiteral("notes");
             t.repeatRule = QStringLiteral("weekly");
             t.link = MTask::Link{{}, {}, {}, QStringLiteral("KR")};
             t.tags = {QStringLiteral("x")};
         },
         std::nullopt, true,
         {"due:Today:muted", "bit:flag:High:red", "bit:gauge.with.needle:Quick:muted", "bit:checklist:0/1:muted",
          "bit:text.alignleft::muted[tip]", "bit:repeat::muted[tip]", "bit:target:KR:muted", "tag:#x"}},
    };
    // One FakeTaskActions serves every case because no case clicks anything; each case still gets
    // a fresh row, so no earlier task leaks into the next.
    FakeTaskActions actions;
    for (const MetaCase &c : cases) {
        MTask task = makeTask();
        c.edit(task);
        TaskRow row(&actions);
        row.setHideTag(c.hideTag);
        row.setTask(task);
        EXPECT_EQ(row.hasMeta(), c.hasMeta) << c.name;
        // Visibility is checked apart from hasMeta, since the unknown-effort case shows a line
        // with no items in it.
        EXPECT_EQ(!row.metaLine()->isHidden(), c.hasMeta) << c.name;
        EXPECT_EQ(describeMeta(row), c.items) << c.name;
    }
}

TEST(TaskRowMeta, HelpTextsArePlainText)
{
    FakeTaskActions actions;
    MTask task = makeTask();
    // Markup and an ampersand in the notes must reach the tooltip as escaped entities, so the help
    // text never renders as rich text.
    task.description = QStringLiteral("<b>bold</b> & more");
    task.repeatRule = QStringLiteral("fortnightly");
    TaskRow row(&actions);
    row.setTask(task);
    const QList<QWidget *> items = row.metaItems();
    // Two items, notes then repeat, in the same order as in the table.
    ASSERT_EQ(items.size(), 2);
    EXPECT_TRUE(items[0]->toolTip().contains("&lt;b&gt;bold&lt;/b&gt; &amp; more"));
    EXPECT_FALSE(items[0]->toolTip().contains("<b>"));
    // Fortnightly appears in the help text as Every 2 weeks, even though the bit itself carries no
    // label.
    EXPECT_TRUE(items[1]->toolTip().contains("Every 2 weeks"));
}

TEST(TaskRowUpdates, AnEqualTaskKeepsTheRowButItsNewRecordAndANewDayRebuildsIt)
{
    FakeTaskActions actions;
    MTask task = makeTask();
    task.dueDate = QStringLiteral("2026-03-10");
    task.tags = {QStringLiteral("ops")};
    task.rescheduleCount = 2;
    TaskRow row(&actions);
    row.setTask(task);
    // The widget pointers are kept to prove later that an equal task reuses the same chips.
    const QList<QWidget *> chips = row.metaItems();
    EXPECT_EQ(describeMeta(row), (QStringList{"due:Today:muted", "tag:#ops"}));

    // Counters are left out of equality, yet the next write must use them.
    task.rescheduleCount = 3;
    task.todayCount = 1;
    row.setTask(task);
    // Identical pointers mean the meta items were not rebuilt, yet task() already returns the new
    // counters for the next write.
    EXPECT_EQ(row.metaItems(), chips);
    EXPECT_EQ(row.task().rescheduleCount, 3);
    EXPECT_EQ(row.task().todayCount, 1);

    // A changed title updates the title widget without altering what the meta line describes.
    task.text = QStringLiteral("Ship the deck on Friday");
    row.setTask(task);
    EXPECT_EQ(row.title()->title(), task.text);
    EXPECT_EQ(describeMeta(row), (QStringList{"due:Today:muted", "tag:#ops"}));

    // Moving the due date one day on turns the chip's label from Today to Tomorrow.
    task.dueDate = QStringLiteral("2026-03-11");
    row.setTask(task);
    EXPECT_EQ(describeMeta(row), (QStringList{"due:Tomorrow:muted", "tag:#ops"}));

    // The same task on the next day but one: due yesterday now.
    Clock::set(QDateTime(QDate(2026, 3, 12), QTime(9, 0)));
    // The task is unchanged but the day is not, so the row must rebuild: the chip now shows
    // DateISO's label for that date, in red.
    row.setTask(task);
    const QString label = DateISO::dayLabel(QStringLiteral("2026-03-11")).value();
    EXPECT_EQ(describeMeta(row), (QStringList{"due:" + label + ":red", "tag:#ops"}));
    // Back to the pinned day, so later tests see the same today.
    Clock::set(QDateTime(QDate(2026, 3, 10), QTime(9, 0)));
}

TEST(TaskRowUpdates, TheRowsHeightFollowsWhatItShows)
{
    FakeTaskActions actions;
    MTask task = makeTask();
    TaskRow row(&actions);
    row.setTask(task);
    // With a short title and no tags the height does not depend on width, so widths of 300 and 400
    // give the same value.
    const int bare = row.heightForWidth(400);
    EXPECT_EQ(row.heightForWidth(300), bare);

    task.tags = {QStringLiteral("ops")};
    row.setTask(task);
    const int withTags = row.heightForWidth(400);
    EXPECT_GT(withTags, bare);

    // Thirty copies of "word " make a 150-character title that wraps at 400 px and wraps further
    // at 300 px.
    task.text = QString(30, QLatin1Char('w')).replace(QLatin1Char('w'), QStringLiteral("word "));
    row.setTask(task);
    EXPECT_GT(row.heightForWidth(400), withTags);
    EXPECT_GT(row.heightForWidth(300), row.heightForWidth(400));
    row.setCompact(true);
    // Compact mode limits the title's lines, so even at 300 px the row stays below three times its
    // one-line height.
    EXPECT_LT(row.heightForWidth(300), row.heightForWidth(4000) * 3);
    task.tags = {};
    task.text = makeTask().text;
    row.setCompact(false);
    row.setTask(task);
    // Back to the short title with no tags in normal mode, the height must equal the first measure
    // exactly, so no remembered height survives.
    EXPECT_EQ(row.heightForWidth(400), bare);
}

TEST(TaskRowTitle, FollowsDoneCompactAndOpenAction)
{
    FakeTaskActions actions;
    // Angle brackets in a title are kept as literal text, not rendered.
    MTask task = makeTask(QStringLiteral("<i>not italic</i>"));
    TaskRow row(&actions);
    row.setTask(task);
    EXPECT_EQ(row.title()->title(), "<i>not italic</i>");
    EXPECT_EQ(row.title()->textColor(), Theme::ink());
    EXPECT_EQ(row.title()->titleFont().pixelSize(), 14);
    // Normal rows use a 14 px title with maximumLines 0; compact mode below wraps the same long
    // text to exactly two lines at 120 px.
    EXPECT_EQ(row.title()->maximumLines(), 0);
    // Without an open action the title is inert and shows the arrow.
    EXPECT_FALSE(row.title()->isEnabled());
    EXPECT_EQ(row.title()->cursor().shape(), Qt::ArrowCursor);

    std::optional<QString> opened;
    row.setOnOpen([&](const MTask &t) { opened = t.id; });
    row.resize(400, row.sizeHint().height());
    row.show();
    EXPECT_EQ(row.title()->cursor().shape(), Qt::PointingHandCursor);
    // A click on the title calls the open callback with the task id and makes no store call.
    QTest::mouseClick(row.title(), Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(opened, QStringLiteral("t1"));
    EXPECT_TRUE(actions.calls.isEmpty());

    task.done = true;
    row.setTask(task);
    // A done task is struck through and drawn muted, and the check box shows done as well.
    EXPECT_TRUE(row.title()->struckThrough());
    EXPECT_EQ(row.title()->textColor(), Theme::muted());
    EXPECT_TRUE(row.check()->done());

    row.setCompact(true);
    EXPECT_EQ(row.title()->titleFont().pixelSize(), 13);
    // Setting the second argument of setTitle holds the 40-word text to two lines at 120 px;
    // clearing it lets the text take more.
    row.title()->setTitle(QString(40, QLatin1Char('w')).replace(QLatin1Char('w'), QStringLiteral("word ")), true, false);
    EXPECT_EQ(row.title()->lineCount(120), 2);
    row.title()->setTitle(QString(40, QLatin1Char('w')).replace(QLatin1Char('w'), QStringLiteral("word ")), false, false);
    EXPECT_GT(row.title()->lineCount(120), 2);
    // Compact rows also shrink their top margin to 7.
    EXPECT_EQ(row.layout()->contentsMargins().top(), 7);
}

TEST(TaskRowCheck, OnlyATickOnScreenPopsTheBox)
{
    // Animations must run for popScale to leave 1; the override goes back to true at the end,
    // which later tests expect.
    ReduceMotion::setOverride(false);
    struct Case
    {
        const char *name;
        bool doneWhenMade;
        std::optional<bool> doneOnScreen; // a later delivery while the row is shown
        double popScale;                  // right after the last change
    } cases[] = {
        {"made for a finished task", true, std::nullopt, 1.0},
        {"made open, ticked on screen", false, true, 1.3},
        {"made finished, reopened on screen", true, false, 1.0},
    };
    for (const Case &c : cases) {
        FakeTaskActions actions;
        TaskRow row(&actions);
        MTask task = makeTask();
        task.done = c.doneWhenMade;
        row.setTask(task);
        row.show();
        // A later setTask with a new done value stands for the store delivering a change while the
        // row is on screen.
        if (c.doneOnScreen) {
            task.done = *c.doneOnScreen;
            row.setTask(task);
        } else {
            // With no change, a row built for a finished task must show the finished box from its
            // first frame rather than animate into it.
            EXPECT_EQ(row.check()->doneness(), 1.0) << c.name << ": shown done from the first frame";
        }
        // Only a tick on screen leaves the box mid-pop at 1.3; being built done or being reopened
        // leaves it at 1.
        EXPECT_DOUBLE_EQ(row.check()->popScale(), c.popScale) << c.name;
    }
    ReduceMotion::setOverride(true);
}

// Widths already measured for the short text are asked again for the long one, so results
// remembered per width must not outlive a new title.
TEST(TaskRowTitle, HeightsFollowTheTextAtEveryWidth)
{
    TaskTitle title;
    const QString shortText = QStringLiteral("Call Ada");
    const QString longText = QString(30, QLatin1Char('w')).replace(QLatin1Char('w'), QStringLiteral("word "));
    title.setTitle(shortText, false, false);
    const int oneLine = title.heightForWidth(200);
    const int shortWidth = title.sizeHint().width();
    EXPECT_EQ(title.lineCount(200), 1);

    // Asked again at widths seen before, for another text.
    title.setTitle(longText, false, false);
    EXPECT_GT(title.lineCount(200), 2);
    EXPECT_GT(title.heightForWidth(200), oneLine);
    // At 4000 px even the long text fits on one line and matches the short text's height.
    EXPECT_EQ(title.heightForWidth(4000), oneLine);
    EXPECT_GT(title.sizeHint().width(), shortWidth);
    const int longHeight = title.heightForWidth(200);
    // Marking the title done adds a strike-through but keeps the same line count and height.
    title.setTitle(longText, false, true); // done: struck through, same lines
    EXPECT_EQ(title.heightForWidth(200), longHeight);
    // Returning to the short text restores both the one-line height and the width hint.
    title.setTitle(shortText, false, false);
    EXPECT_EQ(title.heightForWidth(200), oneLine);
    EXPECT_EQ(title.sizeHint().width(), shortWidth);
}

TEST(TaskRowHover, ButtonsShowWhileHoveredAndTheTodaySunAlways)
{
    FakeTaskActions actions;
    MTask task = makeTask();
    TaskRow row(&actions);
    row.setTask(task);
    // Without hover or a today mark, both buttons stay fully transparent.
    EXPECT_EQ(row.sunOpacity(), 0);
    EXPECT_EQ(row.trashOpacity(), 0);
    row.setHovering(true);
    EXPECT_EQ(row.sunOpacity(), 1);
    EXPECT_EQ(row.trashOpacity(), 1);
    EXPECT_EQ(row.sunButton()->toolTip(), "Do today");
    EXPECT_EQ(row.trashButton()->toolTip(), "Delete");
    EXPECT_EQ(static_cast<SymbolButton *>(row.sunButton())->symbol(), "sun.max");
    row.setHovering(false);

    // A today mark dated the pinned day keeps the sun fully visible, filled and orange, without
    // hover, while trash stays transparent.
    task.todayDate = QStringLiteral("2026-03-10");
    row.setTask(task);
    EXPECT_EQ(row.sunOpacity(), 1);
    EXPECT_EQ(row.trashOpacity(), 0);
    auto *sun = static_cast<SymbolButton *>(row.sunButton());
    EXPECT_EQ(sun->symbol(), "sun.max.fill");
    EXPECT_EQ(sun->tint(), SystemColor::orange());
    EXPECT_EQ(sun->toolTip(), "Remove from Today");

    // A today mark from another day is no mark.
    task.todayDate = QStringLiteral("2026-03-09");
    row.setTask(task);
    EXPECT_FALSE(row.markedForToday());
    EXPECT_EQ(row.sunOpacity(), 0);

    // Compact rows hide the trash button outright, even under hover.
    row.setCompact(true);
    row.setHovering(true);
    EXPECT_TRUE(row.trashButton()->isHidden());
    EXPECT_EQ(row.trashOpacity(), 0);

    task.done = true;
    row.setTask(task);
    // A done task hides the sun even while the row is hovered.
    EXPECT_EQ(row.sunOpacity(), 0);
}

TEST(TaskRowActions, HoverButtonsAndTheCheckBoxCallTheStore)
{
    FakeTaskActions actions;
    MTask task = makeTask();
    task.tags = {QStringLiteral("eng")};
    TaskRow row(&actions);
    row.setTask(task);
    row.resize(500, row.sizeHint().height());
    row.show();
    row.setHovering(true);
    QTest::mouseClick(row.sunButton(), Qt::LeftButton);
    QTest::mouseClick(row.trashButton(), Qt::LeftButton);
    QTest::mouseClick(row.check(), Qt::LeftButton);
    // Each click becomes exactly one store call naming the task id, in click order.
    EXPECT_EQ(actions.calls, (QStringList{"toggleToday t1", "remove t1", "complete t1"}));

    // The row does not change itself: the box is open until the store says.
    EXPECT_FALSE(row.check()->done());

    task.done = true;
    row.setTask(task);
    actions.calls.clear();
    QTest::mouseClick(row.check(), Qt::LeftButton);
    // Clicking a done box reopens through update with only done set to false, not through
    // complete.
    EXPECT_EQ(actions.calls, QStringList{"update t1"});
    ASSERT_EQ(actions.fields.size(), 1);
    EXPECT_EQ(actions.fields[0], (docdb::Map{{QStringLiteral("done"), docdb::Value(false)}}));
}

// The entries of a menu as text, submenus in brackets, "-" for a divider.
QStringList entries(QMenu *menu)
{
    // Submenus become one bracketed, comma-joined string, so a whole menu compares as one flat
    // list.
    QStringList list;
    for (QAction *a : menu->actions()) {
        if (a->isSeparator())
            list << QStringLiteral("-");
        else if (a->menu())
            list << a->text() + QStringLiteral(" [") + entries(a->menu()).join(QStringLiteral(", ")) + QStringLiteral("]");
        else
            list << a->text();
    }
    return list;
}

QAction *find(QMenu *menu, const QString &text)
{
    // Same depth-first search as entry in the store test: the first matching text wins, and
    // nullptr means no match.
    for (QAction *a : menu->actions()) {
        if (a->text() == text)
            return a;
        if (a->menu())
            if (QAction *inner = find(a->menu(), text))
                return inner;
    }
    return nullptr;
}

TEST(TaskRowMenu, EntriesForOpenTodayAndDoneTasks)
{
    FakeTaskActions actions;
    MTask task = makeTask();
    TaskRow row(&actions);
    row.setTask(task);
    std::unique_ptr<QMenu> open(row.buildContextMenu());
    EXPECT_EQ(entries(open.get()),
              (QStringList{"Do today", "Push to [Tomorrow, Next week, Clear date]", "Mark done", "-", "Delete"}));
    task.todayDate = QStringLiteral("2026-03-10");
    row.setTask(task);
    std::unique_ptr<QMenu> today(row.buildContextMenu());
    EXPECT_EQ(entries(today.get()).first(), "Remove from Today");
    task.done = true;
    row.setTask(task);
    std::unique_ptr<QMenu> done(row.buildContextMenu());
    // A done task keeps only Reopen and Delete, since today marks and dates no longer apply.
    EXPECT_EQ(entries(done.get()), (QStringList{"Reopen", "-", "Delete"}));
}

TEST(TaskRowMenu, EveryEntryReachesTheStore)
{
    struct Case
    {
        const char *entry;
        bool done;
        QString call;
        std::optional<docdb::Map> fields;
    };
    // Next week lands on the following Monday, six days after the pinned Tuesday; Clear date
    // writes explicit nulls for both dueDate and todayDate.
    const Case cases[] = {
        {"Remove from Today", false, "toggleToday t1", {}},
        {"Tomorrow", false, "reschedule t1 2026-03-11", {}},
        {"Next week", false, "reschedule t1 2026-03-16", {}},
        {"Clear date", false, "update t1",
         docdb::Map{{QStringLiteral("dueDate"), docdb::Value()}, {QStringLiteral("todayDate"), docdb::Value()}}},
        {"Mark done", false, "complete t1", {}},
        {"Delete", false, "remove t1", {}},
        {"Reopen", true, "update t1", docdb::Map{{QStringLiteral("done"), docdb::Value(false)}}},
        {"Delete", true, "remove t1", {}},
    };
    for (const Case &c : cases) {
        FakeTaskActions actions;
        MTask task = makeTask();
        task.done = c.done;
        task.dueDate = QStringLiteral("2026-03-10");
        // Every case starts due and marked for the pinned day, so the first entry reads Remove
        // from Today instead of Do today.
        task.todayDate = QStringLiteral("2026-03-10");
        TaskRow row(&actions);
        row.setTask(task);
        std::unique_ptr<QMenu> menu(row.buildContextMenu());
        QAction *action = find(menu.get(), QString::fromLatin1(c.entry));
        ASSERT_NE(action, nullptr) << c.entry;
        action->trigger();
        EXPECT_EQ(actions.calls, QStringList{c.call}) << c.entry;
        if (c.fields) {
            ASSERT_EQ(actions.fields.size(), 1);
            EXPECT_EQ(actions.fields[0], *c.fields) << c.entry;
        }
    }
}

TEST(TaskRowActions, ADoubleClickCompletesARepeatingTaskOnce)
{
    FakeTaskActions actions;
    // holdCompletions keeps each complete call pending until release, so the second click and the
    // menu entry arrive while the first completion is still running.
    actions.holdCompletions = true;
    MTask task = makeTask();
    task.repeatRule = QStringLiteral("daily");
    TaskRow row(&actions);
    row.setTask(task);
    row.resize(400, row.sizeHint().height());
    row.show();
    QTest::mouseClick(row.check(), Qt::LeftButton);
    QTest::mouseClick(row.check(), Qt::LeftButton);
    std::unique_ptr<QMenu> menu(row.buildContextMenu());
    find(menu.get(), QStringLiteral("Mark done"))->trigger();
    // A single call: while a repeating task's completion is pending, further completions from the
    // box or the menu are dropped.
    EXPECT_EQ(actions.calls, QStringList{"complete t1"});
    actions.release();
    // Releasing and processing events lets the row see the pending completion finish, which opens
    // the way for the next click.
    QCoreApplication::processEvents();
    // Once that completion has finished, a new click completes again.
    QTest::mouseClick(row.check(), Qt::LeftButton);
    EXPECT_EQ(actions.calls, (QStringList{"complete t1", "complete t1"}));
    actions.release();
    QCoreApplication::processEvents();

    // A task that does not repeat: one store call per click.
    FakeTaskActions plain;
    TaskRow once(&plain);
    once.setTask(makeTask());
    once.resize(400, once.sizeHint().height());
    once.show();
    QTest::mouseClick(once.check(), Qt::LeftButton);
    QTest::mouseClick(once.check(), Qt::LeftButton);
    // A task that does not repeat passes each click to the store as its own completion.
    EXPECT_EQ(plain.calls, (QStringList{"complete t1", "complete t1"}));
}

TEST(TaskRowSelection, SelectedRowsGetTheAccentBackground)
{
    FakeTaskActions actions;
    TaskRow row(&actions);
    row.setTask(makeTask());
    EXPECT_EQ(row.selectionOpacity(), 0);
    row.setSelected(true);
    EXPECT_EQ(row.selectionOpacity(), 1); // Reduce Motion: at once
    row.resize(300, 40);
    // The pixel at (150, 2) lies on the background; selected, it is the window colour weighted
    // 0.93 plus the accent weighted 0.07, within 2 per channel, e.g. a window channel of 200 and
    // an accent channel of 100 give 193.
    const QColor drawn = row.grab().toImage().pixelColor(150, 2);
    const QColor under = row.palette().color(QPalette::Window);
    const QColor accent = Theme::accent();
    EXPECT_NEAR(drawn.red(), under.red() * 0.93 + accent.red() * 0.07, 2);
    EXPECT_NEAR(drawn.green(), under.green() * 0.93 + accent.green() * 0.07, 2);
    EXPECT_NEAR(drawn.blue(), under.blue() * 0.93 + accent.blue() * 0.07, 2);
    row.setSelected(false);
    // Deselecting takes the pixel back to exactly the window colour, at once under Reduce Motion.
    EXPECT_EQ(row.grab().toImage().pixelColor(150, 2).rgb(), under.rgb());
}

} // namespace
