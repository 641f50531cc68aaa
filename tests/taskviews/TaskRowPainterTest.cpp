// One painted task row on its own: what its meta line shows and in which
// order, its help texts, where the box and the title sit, its height as the
// task changes, its title's look, its hover buttons and the selection's fill.
#include "Clock.h"
#include "DateISO.h"
#include "SystemColor.h"
#include "TaskRowPainter.h"
#include "Theme.h"

#include <cmath>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

// Today is 2026-03-10 (a Tuesday), pinned by the test environment.
MTask makeTask(const QString &text = QStringLiteral("Ship the deck"))
{
    MTask task;
    task.id = QStringLiteral("t1");
    task.text = text;
    return task;
}

// Builds a run of count words for forcing the title to wrap. Trimming drops the last trailing
// space, so words(3) is "word word word".
QString words(int count) { return QStringLiteral("word ").repeated(count).trimmed(); }

// The meta line as drawn, as text: "due:Today:muted", "bit:flag:High:red",
// "tag:ops", "bit:repeat::muted[tip]". A tint is named by its hue, as text
// in it takes a darker shade of the named colour.
QStringList describeMeta(const TaskRowPainter &row, int width = 480)
{
    // Names a colour for the described meta line. Red or orange means the hue is within 2 of the
    // system colour's hue and the saturation is above 150 of 255, so darker shades of that hue
    // still match. Muted means it equals Theme::muted() exactly. Anything else falls back to its
    // hex name, so an unexpected tint shows up in the failure output.
    auto tint = [](const QColor &c) -> QString {
        const auto sameHue = [&c](const QColor &named) {
            // Excluding Theme::muted() first keeps the muted colour from ever being reported as
            // red or orange, whatever its hue and saturation.
            return c != Theme::muted() && std::abs(c.hsvHue() - named.hsvHue()) <= 2 && c.hsvSaturation() > 150;
        };
        if (sameHue(SystemColor::red()))
            return QStringLiteral("red");
        if (sameHue(SystemColor::orange()))
            return QStringLiteral("orange");
        if (c == Theme::muted())
            return QStringLiteral("muted");
        return c.name();
    };
    QStringList items;
    // The items are taken from the row laid out at the given width. Each kind turns into one
    // string. A due item carries its label and red or muted. A bit carries its icon, text and
    // tint, plus "[tip]" when it has a tool tip. A tag carries only its text.
    for (const TaskRowPainter::MetaItem &item : row.geometry(width).items) {
        switch (item.kind) {
        case TaskRowPainter::MetaItem::Kind::due:
            // A due item is named by its overdue flag rather than by its tint, so only overdue
            // dates read red.
            items << QStringLiteral("due:%1:%2").arg(item.text, item.overdue ? "red" : "muted");
            break;
        case TaskRowPainter::MetaItem::Kind::bit:
            items << QStringLiteral("bit:%1:%2:%3").arg(item.icon, item.text, tint(item.tint))
                         + (item.toolTip.isEmpty() ? QString() : QStringLiteral("[tip]"));
            break;
        case TaskRowPainter::MetaItem::Kind::tag:
            items << QStringLiteral("tag:") + item.text;
            break;
        }
    }
    return items;
}

// The options are a brace list in the order compact, hidden tag, then a third flag that every row
// built here sets to true. hideTag is taken by value and moved into that list.
TaskRowPainter painted(const MTask &task, bool compact = false, std::optional<QString> hideTag = std::nullopt)
{
    TaskRowPainter row;
    row.setTask(task, {compact, std::move(hideTag), true});
    return row;
}

// Each case has a name for failure messages and an edit applied to a fresh task. It also holds the
// tag to hide, what the static hasMeta should answer, and the exact described items in drawing
// order.
struct MetaCase
{
    const char *name;
    std::function<void(MTask &)> edit;
    std::optional<QString> hideTag;
    bool hasMeta;
    QStringList items;
};

TEST(TaskRowPainterMeta, TableOfTasks)
{
    // "unknown effort" expects hasMeta to be true with no items, and the row stays as tall as a
    // bare title, so hasMeta and the drawn items can disagree. "capital HIGH" keeps the label High
    // but a muted tint, so the tint match is case-sensitive. The due cases are relative to the
    // pinned 2026-03-10: yesterday is labelled by DateISO::dayLabel and red, while today and
    // tomorrow are muted. A link shows only when it has a label.
    const MetaCase cases[] = {
        {"text only", [](MTask &) {}, std::nullopt, false, {}},
        {"unknown effort: a meta line without items", [](MTask &t) { t.effort = QStringLiteral("huge"); }, std::nullopt,
         true, {}},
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
         true, {"tag:ops"}},
        {"all tags in order", [](MTask &t) { t.tags = {QStringLiteral("eng"), QStringLiteral("ops")}; }, std::nullopt,
         true, {"tag:eng", "tag:ops"}},
        {"hiding is case-sensitive", [](MTask &t) { t.tags = {QStringLiteral("Eng")}; }, QStringLiteral("eng"), true,
         {"tag:Eng"}},
        {"only the hidden tag", [](MTask &t) { t.tags = {QStringLiteral("eng")}; }, QStringLiteral("eng"), false, {}},
        {"steps",
         [](MTask &t) {
             // Of the three steps, only the one whose third field is true is counted, giving 1/3.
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
             // The expected order is due, priority, effort, steps, notes, repeat, link, then tags,
             // whatever order the fields are set in here.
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
          "bit:text.alignleft::muted[tip]", "bit:repeat::muted[tip]", "bit:target:KR:muted", "tag:x"}},
    };
    // The bare height is measured once, with only the title, at the same 480-pixel width the cases
    // use.
    const int bare = painted(makeTask()).heightForWidth(480);
    for (const MetaCase &c : cases) {
        MTask task = makeTask();
        c.edit(task);
        const TaskRowPainter row = painted(task, false, c.hideTag);
        // hasMeta is static and works from the task and hidden tag alone, so it is checked apart
        // from the row's own layout.
        EXPECT_EQ(TaskRowPainter::hasMeta(task, c.hideTag), c.hasMeta) << c.name;
        EXPECT_EQ(describeMeta(row), c.items) << c.name;
        // Only items make the row taller than a bare title.
        EXPECT_EQ(row.heightForWidth(480) > bare, !c.items.isEmpty()) << c.name;
    }
}

TEST(TaskRowPainterMeta, ChipsFlowOntoNewLinesInOrderWhenTheWidthRunsOut)
{
    MTask task = makeTask();
    // Due tomorrow plus four tags gives five chips: one due item and four tags, as the size assert
    // expects.
    task.dueDate = QStringLiteral("2026-03-11");
    task.tags = {QStringLiteral("engineering"), QStringLiteral("operations"), QStringLiteral("design"),
                 QStringLiteral("hiring")};
    const TaskRowPainter row = painted(task);
    // At 900 all five chips are expected on one line, and at 260 at least one must wrap. Both
    // widths are checked by the same rules.
    for (int width : {900, 260}) {
        const TaskRowPainter::Geometry &g = row.geometry(width);
        ASSERT_EQ(g.itemRects.size(), 5);
        const QRectF title = g.title;
        int wraps = 0;
        for (qsizetype i = 0; i < g.itemRects.size(); ++i) {
            const QRectF &r = g.itemRects[i];
            // Each chip must stay within the title's column, with 0.5 pixels of slack for
            // fractional edges, and lie wholly below the title.
            EXPECT_GE(r.left(), title.left()) << width;
            EXPECT_LE(r.right(), title.right() + 0.5) << width << ": chip " << i << " inside the text column";
            EXPECT_GT(r.top(), title.bottom() - 0.5) << width;
            if (i > 0) {
                const QRectF &before = g.itemRects[i - 1];
                // A chip that starts at or left of the previous chip's left edge has begun a new
                // line, so it counts as one wrap.
                wraps += r.left() <= before.left() ? 1 : 0;
                // The next chip sits to the right on the same line, or starts a line below.
                EXPECT_TRUE(r.left() > before.right() || r.top() > before.bottom()) << width << ": chip " << i;
            }
        }
        EXPECT_EQ(wraps > 0, width == 260) << width;
    }
    // Wrapped chips add lines, so the narrow row must be taller than the wide one.
    EXPECT_GT(row.heightForWidth(260), row.heightForWidth(900));
}

TEST(TaskRowPainterMeta, HelpTextsArePlainText)
{
    MTask task = makeTask();
    // The tool tip must escape markup and ampersands: "<b>" appears as "&lt;b&gt;" and "&" as
    // "&amp;", and no raw "<b>" remains.
    task.description = QStringLiteral("<b>bold</b> & more");
    task.repeatRule = QStringLiteral("fortnightly");
    const TaskRowPainter row = painted(task);
    const TaskRowPainter::Geometry &g = row.geometry(480);
    // With only notes and a repeat rule there are two chips. Index 0 is the notes chip and index 1
    // the repeat chip, matching the order in the table test.
    ASSERT_EQ(g.itemRects.size(), 2);
    const QString notes = row.toolTipAt(480, g.itemRects[0].center());
    EXPECT_TRUE(notes.contains("&lt;b&gt;bold&lt;/b&gt; &amp; more")) << notes.toStdString();
    EXPECT_FALSE(notes.contains("<b>"));
    // The fortnightly rule's help text reads "Every 2 weeks".
    EXPECT_TRUE(row.toolTipAt(480, g.itemRects[1].center()).contains("Every 2 weeks"));
    // This point is 2 pixels inside the title's top-left corner, so it lands on the title and on
    // no chip.
    EXPECT_TRUE(row.toolTipAt(480, g.title.topLeft() + QPointF(2, 2)).isEmpty()) << "the title has no help text";
}

TEST(TaskRowPainterUpdates, WhatTheRowShowsFollowsTheTaskAndTheDay)
{
    MTask task = makeTask();
    task.dueDate = QStringLiteral("2026-03-10");
    task.tags = {QStringLiteral("ops")};
    TaskRowPainter row = painted(task);
    EXPECT_EQ(describeMeta(row), (QStringList{"due:Today:muted", "tag:ops"}));

    task.text = QStringLiteral("Ship the deck on Friday");
    // Passing row.options() back keeps compact and the hidden tag as they were, so only the task
    // changes.
    row.setTask(task, row.options());
    EXPECT_EQ(row.title().text(), task.text);
    EXPECT_EQ(describeMeta(row), (QStringList{"due:Today:muted", "tag:ops"}));

    task.dueDate = QStringLiteral("2026-03-11");
    row.setTask(task, row.options());
    EXPECT_EQ(describeMeta(row), (QStringList{"due:Tomorrow:muted", "tag:ops"}));

    // The same row, unchanged, on the next day but one: due yesterday now.
    Clock::set(QDateTime(QDate(2026, 3, 12), QTime(9, 0)));
    // The row is not given the task again after the clock moves. Its due label and overdue flag
    // are expected to follow the clock when geometry is next asked for.
    const QString label = DateISO::dayLabel(QStringLiteral("2026-03-11")).value();
    EXPECT_EQ(describeMeta(row), (QStringList{"due:" + label + ":red", "tag:ops"}));
    // Putting the clock back to the pinned day restores what the other tests assume, and the same
    // row reads Tomorrow again.
    Clock::set(QDateTime(QDate(2026, 3, 10), QTime(9, 0)));
    EXPECT_EQ(describeMeta(row), (QStringList{"due:Tomorrow:muted", "tag:ops"}));
}

TEST(TaskRowPainterUpdates, TheRowsHeightFollowsWhatItShows)
{
    MTask task = makeTask();
    TaskRowPainter row = painted(task);
    const int bare = row.heightForWidth(400);
    // A short title fits on one line at both 300 and 400, so the width does not change the height.
    EXPECT_EQ(row.heightForWidth(300), bare);

    task.tags = {QStringLiteral("ops")};
    row.setTask(task, row.options());
    const int withTags = row.heightForWidth(400);
    EXPECT_GT(withTags, bare);

    // Thirty words wrap at 400 and take more lines at 300, so the narrower row is taller.
    task.text = words(30);
    row.setTask(task, row.options());
    EXPECT_GT(row.heightForWidth(400), withTags);
    EXPECT_GT(row.heightForWidth(300), row.heightForWidth(400));
    // Compact clamps the title to two lines. The bound is loose: the height at 300 must stay under
    // three times the height at 4000, where the title needs fewer lines.
    row.setTask(task, {true, std::nullopt, true});
    EXPECT_LT(row.heightForWidth(300), row.heightForWidth(4000) * 3) << "compact: two lines at most";

    task.tags = {};
    // Clearing the tags and restoring the short title must bring back exactly the bare height, so
    // nothing from the taller states lingers.
    task.text = makeTask().text;
    row.setTask(task, {false, std::nullopt, true});
    EXPECT_EQ(row.heightForWidth(400), bare);
}

TEST(TaskRowPainterTitle, FollowsDoneAndCompact)
{
    // The title's pixel size and top padding depend on compact. Its colour comes from the static
    // titleColor, which depends only on done. longWraps says whether a long title may exceed two
    // lines.
    struct Case
    {
        const char *name;
        bool compact;
        bool done;
        int pixelSize;
        QColor color;
        int top;        // the row's padding above the title
        bool longWraps; // a long title shows more than two lines
    } cases[] = {
        {"full, open", false, false, 14, Theme::ink(), 10, true},
        {"full, done", false, true, 14, Theme::muted(), 10, true},
        {"compact, open", true, false, 13, Theme::ink(), 7, false},
    };
    for (const Case &c : cases) {
        // Markup in the title is kept as literal text, not read as rich text.
        MTask task = makeTask(QStringLiteral("<i>not italic</i>"));
        task.done = c.done;
        TaskRowPainter row = painted(task, c.compact);
        EXPECT_EQ(row.title().text(), "<i>not italic</i>") << c.name;
        EXPECT_EQ(row.title().font().pixelSize(), c.pixelSize) << c.name;
        EXPECT_EQ(TaskRowPainter::titleColor(c.done), c.color) << c.name;
        EXPECT_EQ(int(row.geometry(480).title.top()), c.top) << c.name;

        task.text = words(40);
        row.setTask(task, row.options());
        // The title is laid out at 120 pixels. Forty words give more than two lines in full mode,
        // while compact gives exactly two with elided set.
        const TextClamp::Layout &lines = row.title().layout(120);
        EXPECT_EQ(lines.lines.size() > 2, c.longWraps) << c.name;
        if (!c.longWraps) {
            EXPECT_EQ(lines.lines.size(), 2) << c.name;
            EXPECT_TRUE(lines.elided) << c.name;
        }
    }
}

TEST(TaskRowPainterHover, ButtonsShowWhileHoveredAndTheTodaySunAlways)
{
    // The three opacities are what sunOpacity and trashOpacity should return, idle or hovered.
    // sunHelp is the tool tip at the sun's centre and is empty for done rows.
    struct Case
    {
        const char *name;
        std::optional<QString> todayDate;
        bool done;
        bool compact;
        qreal sunIdle, sunHovered, trashHovered;
        QString sunHelp;
    } cases[] = {
        {"open", std::nullopt, false, false, 0, 1, 1, "Do today"},
        {"marked for today", QStringLiteral("2026-03-10"), false, false, 1, 1, 1, "Remove from Today"},
        {"marked on another day: no mark", QStringLiteral("2026-03-09"), false, false, 0, 1, 1, "Do today"},
        {"compact: no trash", std::nullopt, false, true, 0, 1, 0, "Do today"},
        {"done: no buttons", QStringLiteral("2026-03-10"), true, false, 0, 0, 0, {}},
    };
    for (const Case &c : cases) {
        MTask task = makeTask();
        task.todayDate = c.todayDate;
        task.done = c.done;
        const TaskRowPainter row = painted(task, c.compact);
        EXPECT_EQ(TaskRowPainter::sunOpacity(task, false), c.sunIdle) << c.name;
        EXPECT_EQ(TaskRowPainter::sunOpacity(task, true), c.sunHovered) << c.name;
        // The trash is never visible unhovered, in any case.
        EXPECT_EQ(TaskRowPainter::trashOpacity(task, c.compact, false), 0) << c.name;
        EXPECT_EQ(TaskRowPainter::trashOpacity(task, c.compact, true), c.trashHovered) << c.name;
        const TaskRowPainter::Geometry &g = row.geometry(480);
        EXPECT_EQ(g.sun.isEmpty(), c.done) << c.name;
        EXPECT_EQ(g.trash.isEmpty(), c.done || c.compact) << c.name;
        // For done rows the sun's rect is empty. Its centre is still queried and must give no help
        // text.
        EXPECT_EQ(row.toolTipAt(480, g.sun.center()), c.sunHelp) << c.name;
        // The trash's help text is checked only where the trash has a rect.
        if (!g.trash.isEmpty()) {
            EXPECT_EQ(row.toolTipAt(480, g.trash.center()), "Delete") << c.name;
        }
    }
}

// The row drawn on a plain surface, hovered or not.
QImage draw(const TaskRowPainter &row, const TaskRowPainter::State &state, const QColor &surface)
{
    // The image is 480 wide and as tall as the row at that width. It is filled with the surface
    // first, so pixels the row leaves alone keep the surface's exact value.
    QImage image(480, row.heightForWidth(480), QImage::Format_ARGB32_Premultiplied);
    image.fill(surface);
    QPainter p(&image);
    row.paint(p, image.rect(), state);
    return image;
}

// How many pixels of a rect are clearly orange (the filled sun).
int orangePixels(const QImage &image, const QRect &rect)
{
    int count = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // A pixel counts when red exceeds blue by more than 0.4 and green is above 0.3. White,
            // greys and pure red all fail this test.
            count += c.redF() - c.blueF() > 0.4 && c.greenF() > 0.3 ? 1 : 0;
        }
    return count;
}

TEST(TaskRowPainterHover, TheTodaySunIsDrawnFilledOrangeAndTheOtherOnlyWhenHovered)
{
    const QColor surface(Qt::white);
    MTask task = makeTask();
    const TaskRowPainter open = painted(task);
    // The sun's rect is rounded to whole pixels so it can be scanned.
    const QRect sun = open.geometry(480).sun.toRect();
    // In the default state nothing is drawn in the sun's rect: every pixel there must equal the
    // surface exactly.
    const QImage idle = draw(open, {}, surface);
    for (int y = sun.top(); y <= sun.bottom(); ++y)
        for (int x = sun.left(); x <= sun.right(); ++x)
            ASSERT_EQ(idle.pixel(x, y), surface.rgb()) << "nothing drawn where the sun waits for a hover";
    // {true} sets State's first member, which this test uses as the hovered state. The sun then
    // appears as an outline with no orange pixels.
    const QImage hovered = draw(open, {true}, surface);
    EXPECT_EQ(orangePixels(hovered, sun), 0) << "an outline in the muted colour";

    task.todayDate = QStringLiteral("2026-03-10");
    const QImage today = draw(painted(task), {}, surface);
    // A task marked for today gets a filled sun even when unhovered, which must give more than 20
    // orange pixels.
    EXPECT_GT(orangePixels(today, sun), 20);
}

TEST(TaskRowPainterSelection, ASelectedRowIsTintedWithTheAccent)
{
    const QColor under(Qt::white);
    const TaskRowPainter row = painted(makeTask());
    TaskRowPainter::State selected;
    // Full selection is set, and the pixel at x 240, y 2 is sampled. That point lies in the top
    // padding above the title, which starts at 10.
    selected.selection = 1;
    const QImage image = draw(row, selected, under);
    const QColor drawn = image.pixelColor(240, 2);
    const QColor accent = Theme::accent();
    // Each channel is expected to be a 7% blend of the accent over the white surface, within 2 for
    // rounding. For example, an accent channel of 0 would give about 0.93 × 255 ≈ 237.
    EXPECT_NEAR(drawn.red(), under.red() * 0.93 + accent.red() * 0.07, 2);
    EXPECT_NEAR(drawn.green(), under.green() * 0.93 + accent.green() * 0.07, 2);
    EXPECT_NEAR(drawn.blue(), under.blue() * 0.93 + accent.blue() * 0.07, 2);
    // With no selection, the same pixel stays exactly the surface colour.
    EXPECT_EQ(draw(row, {}, under).pixel(240, 2), under.rgb());
}

// The box sits in its own 18-pixel square, 3 pixels below the title's top;
// the title starts 10 pixels after it. Done rows have no buttons, so the
// box's square (with its 3 pixels above) and the title set their height.
TEST(TaskRowPainterLayout, TheBoxTakesItsOwnSquareAndTheTitleFollowsIt)
{
    struct Case
    {
        const char *name;
        bool compact;
        bool done;
        int padY;
    } cases[] = {
        {"full", false, false, 10},
        {"full, done", false, true, 10},
        {"compact", true, false, 7},
        {"compact, done", true, true, 7},
    };
    for (const Case &c : cases) {
        MTask task = makeTask();
        task.done = c.done;
        const TaskRowPainter row = painted(task, c.compact);
        const TaskRowPainter::Geometry &g = row.geometry(480);
        // The box is 18 pixels square at x 12, 3 pixels below the padding. In full mode that is
        // (12, 13, 18, 18).
        EXPECT_EQ(g.check, QRectF(12, c.padY + 3, 18, 18)) << c.name;
        // The title starts at 12 + 18 + 10 = 40.
        EXPECT_EQ(g.title.left(), 12 + 18 + 10) << c.name;
        EXPECT_EQ(g.title.top(), c.padY) << c.name;
        // The content height is the largest of three values: the box's 3 + 18 = 21, the title's
        // height, and 26 for open rows, which have buttons. For example, if the title is shorter
        // than 21, a full done row is 2 × 10 + 21 = 41.
        const int content = std::max({3 + 18, int(g.title.height()), c.done ? 0 : 26});
        EXPECT_EQ(g.height, 2 * c.padY + content) << c.name;
        // The box takes clicks a little beyond its ring, not on the title.
        EXPECT_EQ(row.partAt(480, g.check.topLeft() - QPointF(2, 2)), TaskRowPainter::Part::check) << c.name;
        // A point level with the box's centre but 1 pixel into the title's column must not hit the
        // check part.
        EXPECT_NE(row.partAt(480, QPointF(g.title.left() + 1, g.check.center().y())), TaskRowPainter::Part::check)
            << c.name;
    }
}

// The pop scales the box by 1.3 about its centre over the row's padding and
// the gap before the title: drawn clipped to the row, as the list paints it,
// the whole popped disc shows and the title's column stays clear of it.
TEST(TaskRowPainterLayout, ThePoppedBoxIsDrawnWholeInsideTheRow)
{
    for (const bool compact : {false, true}) {
        MTask task = makeTask();
        // Done rows are used so the box is drawn as a full accent disc. Both full and compact are
        // run to cover both paddings.
        task.done = true;
        const TaskRowPainter row = painted(task, compact);
        const TaskRowPainter::Geometry &g = row.geometry(480);
        const QColor surface(Qt::white);
        QImage image(480, g.height, QImage::Format_ARGB32_Premultiplied);
        image.fill(surface);
        {
            QPainter p(&image);
            // Clipping to the image mirrors a list that clips each row to its own rect, so a disc
            // spilling past the row would be cut.
            p.setClipRect(image.rect());
            TaskRowPainter::State popped;
            popped.doneness = 1;
            // A pop of 1.3 scales the 18-pixel box to 23.4 pixels about its centre, so half is
            // 11.7.
            popped.pop = 1.3;
            row.paint(p, image.rect(), popped);
        }
        // The accent disc's extent, from the pixels that are mostly accent.
        const QColor accent = Theme::accent();
        // The disc is the union of pixels within a summed channel distance of 90 from the accent.
        // The scan runs only left of the title, so the title's pixels can never join it.
        QRect disc;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < int(g.title.left()); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (std::abs(c.red() - accent.red()) + std::abs(c.green() - accent.green())
                        + std::abs(c.blue() - accent.blue()) < 90)
                    disc |= QRect(x, y, 1, 1);
            }
        const QPointF centre = g.check.center();
        const qreal half = 18 * 1.3 / 2;
        // A width over 21 shows the disc grew past the settled 18-pixel box.
        EXPECT_GT(disc.width(), 21) << compact << ": the disc is wider than the settled box";
        // Each edge must sit within one pixel of the scaled extent. Right and bottom get 1 added
        // because QRect's right() and bottom() are the last pixel inside. In full mode the centre
        // is (21, 22), so x should run from 9.3 to 32.7.
        EXPECT_LE(std::abs(disc.left() - (centre.x() - half)), 1.0) << compact;
        EXPECT_LE(std::abs(disc.right() + 1 - (centre.x() + half)), 1.0) << compact;
        EXPECT_LE(std::abs(disc.top() - (centre.y() - half)), 1.0) << compact;
        EXPECT_LE(std::abs(disc.bottom() + 1 - (centre.y() + half)), 1.0) << compact;
        // The disc must not touch any edge of the image and must end before x 40, where the title
        // begins, so neither the clip nor the title cuts into it.
        EXPECT_GT(disc.top(), 0) << compact << ": room above the popped disc";
        EXPECT_LT(disc.bottom(), image.height() - 1) << compact << ": room below it";
        EXPECT_GT(disc.left(), 0) << compact << ": room before it";
        EXPECT_LT(disc.right(), int(g.title.left())) << compact << ": clear of the title";
    }
}

} // namespace
