// The painted task lists: the row model applying a new list as what changed,
// what a click on each part of a painted row does, the row's context menu
// and its entries' store calls, a repeating task completed once however
// often it is clicked, the box's pop, rows keeping their state by key, an add
// row's editor kept over its row, the text assistive technology reads, and a
// title of any length costing what a short one does.
#include "FakeTaskActions.h"
#include "PictureChecks.h"
#include "MenuEntries.h"

#include "ReduceMotion.h"
#include "TaskItemModel.h"
#include "TaskItemView.h"
#include "TaskRowPainter.h"
#include "TextClamp.h"

#include <QAbstractAnimation>
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Today is 2026-03-10, pinned by the test environment.
MTask task(const QString &id, const QString &text = QStringLiteral("Ship the deck"), bool done = false)
{
    MTask t;
    t.id = id;
    t.text = text;
    t.done = done;
    return t;
}

QList<MTask> tasks(const QStringList &ids)
{
    QList<MTask> list;
    for (const QString &id : ids)
        list.append(task(id, QStringLiteral("Task ") + id));
    return list;
}

QStringList keys(const TaskItemModel &model)
{
    QStringList list;
    for (const TaskItem &item : model.items())
        list.append(item.key);
    return list;
}

struct DiffCase
{
    const char *name;
    QStringList before;
    QStringList after;
    int removed, inserted, moved;
};

TEST(TaskItemModel, AppliesANewListAsTheRowsThatWentCameAndMoved)
{
    const DiffCase cases[] = {
        {"nothing changes", {"a", "b", "c"}, {"a", "b", "c"}, 0, 0, 0},
        {"one comes in the middle", {"a", "c"}, {"a", "b", "c"}, 0, 1, 0},
        {"two go", {"a", "b", "c", "d"}, {"a", "d"}, 2, 0, 0},
        {"last to first", {"a", "b", "c"}, {"c", "a", "b"}, 0, 0, 3},
        {"all new", {"a", "b"}, {"x", "y", "z"}, 2, 3, 0},
        {"mixed", {"a", "b", "c", "d"}, {"d", "x", "b"}, 2, 1, 2},
        {"from empty", {}, {"a", "b"}, 0, 2, 0},
        {"to empty", {"a", "b"}, {}, 2, 0, 0},
    };
    for (const DiffCase &c : cases) {
        TaskItemModel model;
        model.setTasks(tasks(c.before));
        std::vector<QPersistentModelIndex> held;
        for (int row = 0; row < model.rowCount(); ++row)
            held.emplace_back(model.index(row));
        model.setTasks(tasks(c.after));
        EXPECT_EQ(keys(model), c.after) << c.name;
        EXPECT_EQ(model.lastChange().removed, c.removed) << c.name;
        EXPECT_EQ(model.lastChange().inserted, c.inserted) << c.name;
        EXPECT_EQ(model.lastChange().moved, c.moved) << c.name;
        EXPECT_EQ(model.lastChange().changed, 0) << c.name;
        // Every index held on a row that stayed still points at that row.
        for (std::size_t i = 0; i < held.size(); ++i) {
            if (c.after.contains(c.before[qsizetype(i)])) {
                ASSERT_TRUE(held[i].isValid()) << c.name;
                EXPECT_EQ(held[i].data(TaskItemModel::KeyRole).toString(), c.before[qsizetype(i)]) << c.name;
            } else {
                EXPECT_FALSE(held[i].isValid()) << c.name;
            }
        }
        for (const QString &key : c.after)
            EXPECT_EQ(model.item(model.rowOf(key)).key, key) << c.name;
    }
}

TEST(TaskItemModel, HoldsALongListsRowsWithoutRoomForMoreRows)
{
    // The rows are held for as long as the list shows: room left over in a
    // list of ten thousand is memory held for nothing. Rows arrive into an
    // empty model, in a few runs into a long one, and as a new list.
    QStringList most, all;
    for (int i = 0; i < 10000; ++i) {
        all.append(QString::number(i));
        if (i % 1000 >= 100)
            most.append(QString::number(i));
    }
    for (const QStringList *ids : {&all, &most}) {
        TaskItemModel model;
        model.setTasks(tasks(*ids));
        ASSERT_EQ(keys(model), *ids);
        EXPECT_LE(model.items().capacity(), model.items().size() + model.items().size() / 8)
            << ids->size() << " rows into an empty model";
        if (ids == &most) {
            model.setTasks(tasks(all));
            ASSERT_EQ(keys(model), all);
            EXPECT_EQ(model.lastChange().inserted, 1000);
            EXPECT_LE(model.items().capacity(), model.items().size() + model.items().size() / 8)
                << "a thousand rows in ten runs into a long list";
        }
    }
    // A new list built row by row, with room for more, coming in too many
    // places to be applied as changes.
    TaskItemModel model;
    model.setTasks(tasks(all));
    auto records = std::make_shared<const QList<MTask>>(tasks(all));
    QList<TaskItem> everyOther;
    for (qsizetype i = 0; i < records->size(); i += 2) {
        TaskItem item;
        item.key = records->at(i).id;
        item.task = &records->at(i);
        everyOther.append(std::move(item));
    }
    ASSERT_GT(everyOther.capacity(), everyOther.size() + everyOther.size() / 8) << "the fixture has room to give";
    model.setItems(std::move(everyOther), records);
    ASSERT_TRUE(model.lastChange().reset);
    EXPECT_LE(model.items().capacity(), model.items().size() + model.items().size() / 8) << "a new list";
}

TEST(TaskItemModel, ShowsRowsComingInManyPlacesAsANewListNamingTheChangedOnes)
{
    // Every other row goes, then comes back: a hundred runs each way.
    QStringList all, half;
    for (int i = 0; i < 200; ++i) {
        all.append(QString::number(i));
        if (i % 2 == 0)
            half.append(QString::number(i));
    }
    TaskItemModel model;
    model.setTasks(tasks(all));
    int resets = 0;
    QObject::connect(&model, &QAbstractItemModel::modelReset, &model, [&] { ++resets; });
    model.setTasks(tasks(half));
    EXPECT_EQ(keys(model), half);
    QList<MTask> back = tasks(all);
    back[4].text = QStringLiteral("Renamed");
    model.setTasks(back);
    EXPECT_EQ(keys(model), all);
    EXPECT_EQ(resets, 2);
    EXPECT_TRUE(model.lastChange().reset);
    EXPECT_EQ(model.lastChange().changedKeys, QStringList{"4"}) << "the one kept row whose task changed";
    EXPECT_EQ(model.item(model.rowOf("4")).task->text, "Renamed");
}

TEST(TaskItemModel, ReportsOnlyTheRowsWhoseTaskChanged)
{
    TaskItemModel model;
    model.setTasks(tasks({"a", "b", "c", "d"}));
    int changedRows = 0, first = -1;
    QObject::connect(&model, &QAbstractItemModel::dataChanged, &model,
                     [&](const QModelIndex &from, const QModelIndex &to) {
                         changedRows += to.row() - from.row() + 1;
                         first = from.row();
                     });
    QList<MTask> next = tasks({"a", "b", "c", "d"});
    next[2].done = true;
    model.setTasks(next);
    EXPECT_EQ(changedRows, 1);
    EXPECT_EQ(first, 2);
    EXPECT_TRUE(model.item(2).task->done);
}

TEST(TaskItemModel, GivesEachRowsTextAndStateToAssistiveTechnology)
{
    TaskItemModel model;
    MTask due = task("a", QStringLiteral("Book the room"));
    due.dueDate = QStringLiteral("2026-03-10");
    model.setTasks({due, task("b", QStringLiteral("Renew the domain"), true)});
    EXPECT_EQ(model.index(0).data(Qt::DisplayRole).toString(), "Book the room");
    EXPECT_EQ(model.index(0).data(Qt::AccessibleTextRole).toString(), "Book the room, due Today");
    EXPECT_EQ(model.index(0).data(Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Unchecked);
    EXPECT_EQ(model.index(1).data(Qt::AccessibleTextRole).toString(), "Renew the domain, done");
    EXPECT_EQ(model.index(1).data(Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Checked);
}

// A row from "kind:group" (T a tab, h a tag group's heading, a an add row,
// t a task, kept in `records`, which must have room for it).
TaskItem rowOf(const QString &line, const QString &key, QList<MTask> &records)
{
    const QStringList parts = line.split(':');
    TaskItem item;
    item.key = key;
    item.group = parts.value(1);
    const QString kind = parts[0];
    if (kind == "T") {
        item.kind = TaskItem::Kind::tab;
        item.label = QStringLiteral("Today");
        item.toggles = true;
    } else if (kind == "h") {
        item.kind = TaskItem::Kind::heading;
        item.tag = QStringLiteral("ops");
    } else if (kind == "a") {
        item.kind = TaskItem::Kind::addRow;
    } else {
        records.append(task(item.key));
        item.task = &records.last();
    }
    return item;
}

// A shown list of two rows, 480 pixels wide, recording what its clicks do.
class PaintedRows : public ::testing::Test
{
protected:
    void SetUp() override
    {
        view.setItemModel(&model);
        view.onOpen = [this](const MTask &t) { events << QStringLiteral("open ") + t.id; };
        view.onSelect = [this](const QString &key) { events << QStringLiteral("select ") + key; };
        MTask marked = task("a");
        marked.todayDate = QStringLiteral("2026-03-10");
        model.setTasks({marked, task("b", QStringLiteral("Renew the domain"), true)});
        view.resize(480, 400);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    }

    // A point on a part of a row, near its leading edge (where a title's
    // text is), in the view's viewport.
    QPoint at(const QString &key, QRectF TaskRowPainter::Geometry::*part) const
    {
        const QRect row = view.itemRect(key);
        const QRectF r = view.taskPainter(key)->geometry(row.width()).*part;
        return row.topLeft() + (r.topLeft() + QPointF(qMin<qreal>(6, r.width() / 2), r.height() / 2)).toPoint();
    }
    void click(const QPoint &point)
    {
        QTest::mouseMove(view.viewport(), point);
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, point);
    }

    FakeTaskActions actions;
    TaskItemModel model;
    TaskItemView view{&actions};
    QStringList events;
};

TEST_F(PaintedRows, EachPartOfARowActsAndEveryClickAlsoSelects)
{
    using G = TaskRowPainter::Geometry;
    struct Case
    {
        const char *name;
        QString key;
        QRectF G::*part;
        QStringList calls;
        QStringList events;
    };
    const Case cases[] = {
        {"box of an open task", "a", &G::check, {"complete a"}, {"select a"}},
        {"box of a done task", "b", &G::check, {"update b"}, {"select b"}},
        {"sun", "a", &G::sun, {"toggleToday a"}, {"select a"}},
        {"trash", "a", &G::trash, {"remove a"}, {"select a"}},
        {"title", "a", &G::title, {}, {"open a", "select a"}},
    };
    for (const Case &c : cases) {
        actions.calls.clear();
        events.clear();
        click(at(c.key, c.part));
        EXPECT_EQ(actions.calls, c.calls) << c.name;
        EXPECT_EQ(events, c.events) << c.name;
    }

    // The box waits for the store: it is open until a delivery says done.
    EXPECT_EQ(view.taskState("a").doneness, 0);
    EXPECT_FALSE(view.taskPainter("a")->task().done);
    const QList<docdb::Map> reopened{docdb::Map{{QStringLiteral("done"), docdb::Value(false)}}};
    EXPECT_EQ(actions.fields, reopened)
        << "a done task's box reopens it";

    // The row's blank part only selects; a done row has no hover buttons.
    actions.calls.clear();
    events.clear();
    const QRect row = view.itemRect("a");
    click(QPoint(row.left() + 2, row.center().y()));
    EXPECT_TRUE(actions.calls.isEmpty());
    EXPECT_EQ(events, QStringList{"select a"});
    EXPECT_TRUE(view.taskPainter("b")->geometry(row.width()).sun.isEmpty());
    EXPECT_TRUE(view.taskPainter("b")->geometry(row.width()).trash.isEmpty());
}

TEST_F(PaintedRows, HoverShowsTheButtonsAndAPressMovedOffTheRowDoesNothing)
{
    const MTask &a = view.taskPainter("a")->task();
    EXPECT_EQ(TaskRowPainter::sunOpacity(a, false), 1) << "marked for today: its sun always shows";
    EXPECT_EQ(TaskRowPainter::trashOpacity(a, false, false), 0);
    QTest::mouseMove(view.viewport(), at("a", &TaskRowPainter::Geometry::title));
    EXPECT_EQ(view.hoveredKey(), "a");
    EXPECT_TRUE(view.taskState("a").hovering);
    EXPECT_FALSE(view.taskState("b").hovering);
    EXPECT_EQ(TaskRowPainter::trashOpacity(a, false, true), 1);
    EXPECT_EQ(TaskRowPainter::trashOpacity(a, true, true), 0) << "compact rows offer no trash";

    // Pressed on a's box, released over b: neither acts.
    QTest::mousePress(view.viewport(), Qt::LeftButton, {}, at("a", &TaskRowPainter::Geometry::check));
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, at("b", &TaskRowPainter::Geometry::check));
    EXPECT_TRUE(actions.calls.isEmpty());
    EXPECT_TRUE(events.isEmpty());
}

TEST_F(PaintedRows, AHoverButtonNotDrawnTakesNoClick)
{
    using G = TaskRowPainter::Geometry;
    struct Case
    {
        const char *name;
        QString hovered; // the row the pointer last moved over
        QRectF G::*part;  // of row a, pressed where the pointer now is
        QStringList calls;
    };
    const Case cases[] = {
        {"a's trash while b is hovered: never drawn", "b", &G::trash, {}},
        {"a's sun while b is hovered: drawn, a is marked for today", "b", &G::sun, {"toggleToday a"}},
        {"a's trash while a is hovered", "a", &G::trash, {"remove a"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        actions.calls.clear();
        events.clear();
        QTest::mouseMove(view.viewport(), at(c.hovered, &G::title));
        ASSERT_EQ(view.hoveredKey(), c.hovered);
        // Content moved under a still pointer: pressed without a move.
        const QPoint point = at("a", c.part);
        QTest::mousePress(view.viewport(), Qt::LeftButton, {}, point);
        QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, point);
        EXPECT_EQ(actions.calls, c.calls);
        EXPECT_EQ(events, QStringList{"select a"}) << "a press on the row still selects it";
    }
}

TEST_F(PaintedRows, HoverAndCursorFollowTheRowsThatMoveUnderAStillPointer)
{
    using G = TaskRowPainter::Geometry;
    const QPoint pointer = at("a", &G::trash);
    QTest::mouseMove(view.viewport(), pointer);
    ASSERT_EQ(view.hoveredKey(), "a");
    ASSERT_EQ(view.viewport()->cursor().shape(), Qt::PointingHandCursor) << "over a's trash";

    struct Step
    {
        const char *name;
        QStringList order;
        const char *hovered;
        bool hand;
    };
    const Step steps[] = {
        {"b moves under the pointer: a done row has no trash", {"b", "a"}, "b", false},
        {"a comes back under it, its trash drawn", {"a", "b"}, "a", true},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        QList<MTask> rows;
        for (const QString &key : step.order) {
            MTask t = key == "a" ? task("a") : task("b", QStringLiteral("Renew the domain"), true);
            if (key == "a")
                t.todayDate = QStringLiteral("2026-03-10");
            rows.append(t);
        }
        model.setTasks(rows);
        ASSERT_EQ(view.rowAt(pointer.y()), 0);
        EXPECT_EQ(view.hoveredKey(), step.hovered);
        EXPECT_EQ(view.viewport()->cursor().shape() == Qt::PointingHandCursor, step.hand);
    }
}

TEST_F(PaintedRows, TheMenuKeyAndShiftF10OpenTheSelectedTasksMenuAtItsRow)
{
    view.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    view.setFocus();
    struct Case
    {
        const char *name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char *selected;
        QStringList entries;
    };
    const QStringList push{"Push to [Tomorrow, Next week, Clear date]"};
    const Case cases[] = {
        {"Menu on an open task", Qt::Key_Menu, {}, "a", QStringList{"Remove from Today"} + push + QStringList{"Mark done", "-", "Delete"}},
        {"Shift+F10 on a done task", Qt::Key_F10, Qt::ShiftModifier, "b", {"Reopen", "-", "Delete"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        view.setSelectedKey(QString::fromLatin1(c.selected));
        EXPECT_EQ(view.currentIndex().row(), model.rowOf(c.selected)) << "the selection is the view's current index";
        QTest::keyClick(&view, c.key, c.modifiers);
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr) << "no menu opened";
        EXPECT_EQ(menuEntries(menu), c.entries);
        const QRect row(view.viewport()->mapToGlobal(view.itemRect(c.selected).topLeft()), view.itemRect(c.selected).size());
        EXPECT_TRUE(row.contains(menu->geometry().topLeft())) << "the menu opens at the row";
        menu->close();
    }
    // Without a selection the keys open nothing.
    view.setSelectedKey(std::nullopt);
    EXPECT_FALSE(view.currentIndex().isValid());
    QTest::keyClick(&view, Qt::Key_Menu);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

TEST_F(PaintedRows, TheFocusedListRingsTheSelectedRowAtThreeToOne)
{
    view.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    view.setSelectedKey(QStringLiteral("a"));
    const QRect row = view.itemRect("a");
    for (const bool focused : {true, false}) {
        SCOPED_TRACE(focused ? "focused" : "not focused");
        if (focused)
            view.setFocus();
        else
            view.clearFocus();
        ASSERT_EQ(view.hasFocus(), focused);
        const QImage picture = view.viewport()->grab().toImage();
        // The selected row's fill, inside the ring and before the box.
        const QColor fill = PictureChecks::dominantColor(picture, QRect(row.left() + 5, row.top() + 5, 4, row.height() - 10));
        const QColor edge = PictureChecks::inkIn(picture, QRect(row.left(), row.center().y() - 2, 4, 4), fill);
        const double contrast = PictureChecks::contrast(edge, fill);
        if (focused)
            EXPECT_GE(contrast, 3.0);
        else
            EXPECT_LT(contrast, 1.5) << "no ring without the focus";
    }
}

TEST_F(PaintedRows, TheRingShowsOnceTheKeyboardBringsTheFocusOrMovesTheSelection)
{
    view.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    view.setSelectedKey(QStringLiteral("a"));
    // The ring's contrast at the left edge of a row against the row's fill.
    const auto ringed = [&](const QString &key) {
        const QRect row = view.itemRect(key);
        const QImage picture = view.viewport()->grab().toImage();
        const QColor fill = PictureChecks::dominantColor(picture, QRect(row.left() + 5, row.top() + 5, 4, row.height() - 10));
        const QColor edge = PictureChecks::inkIn(picture, QRect(row.left(), row.center().y() - 2, 4, 4), fill);
        return PictureChecks::contrast(edge, fill) >= 3.0;
    };
    struct Case
    {
        const char *name;
        Qt::FocusReason reason;
        bool ring;
    };
    const Case cases[] = {
        {"Tab", Qt::TabFocusReason, true},
        {"Shift+Tab", Qt::BacktabFocusReason, true},
        {"a click", Qt::MouseFocusReason, false},
        {"the window coming up", Qt::ActiveWindowFocusReason, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        view.clearFocus();
        view.setSelectedKey(QStringLiteral("a"));
        view.setFocus(c.reason);
        ASSERT_TRUE(view.hasFocus());
        EXPECT_EQ(ringed("a"), c.ring);
        // The keyboard moving the selection (the window's Down) shows it.
        view.setSelectedKey(QStringLiteral("b"));
        EXPECT_TRUE(ringed("b"));
    }
    // A click on a row selects it, as the window does, without a ring.
    view.onSelect = [this](const QString &key) { view.setSelectedKey(key); };
    view.clearFocus();
    click(at("a", &TaskRowPainter::Geometry::title));
    ASSERT_EQ(view.selectedKey(), "a");
    EXPECT_TRUE(view.hasFocus());
    EXPECT_FALSE(ringed("a"));
}

TEST_F(PaintedRows, ContextMenuEntriesFollowTheTasksState)
{
    const QStringList push{"Push to [Tomorrow, Next week, Clear date]"};
    std::unique_ptr<QMenu> today(view.contextMenuFor("a"));
    EXPECT_EQ(menuEntries(today.get()), (QStringList{"Remove from Today"} + push + QStringList{"Mark done", "-", "Delete"}));
    std::unique_ptr<QMenu> done(view.contextMenuFor("b"));
    EXPECT_EQ(menuEntries(done.get()), (QStringList{"Reopen", "-", "Delete"}));
    model.setTasks({task("a"), task("b", QStringLiteral("Renew the domain"), true)});
    std::unique_ptr<QMenu> open(view.contextMenuFor("a"));
    EXPECT_EQ(menuEntries(open.get()).first(), "Do today");
    EXPECT_EQ(view.contextMenuFor("nothing"), nullptr);
}

TEST(PaintedRowMenu, EveryEntryReachesTheStore)
{
    struct Case
    {
        const char *entry;
        bool done;
        QString call;
        std::optional<docdb::Map> fields;
    };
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
        TaskItemModel model;
        TaskItemView view(&actions);
        view.setItemModel(&model);
        MTask t = task("t1", QStringLiteral("Ship the deck"), c.done);
        t.dueDate = QStringLiteral("2026-03-10");
        t.todayDate = QStringLiteral("2026-03-10");
        model.setTasks({t});
        std::unique_ptr<QMenu> menu(view.contextMenuFor("t1"));
        QAction *action = menuEntry(menu.get(), QString::fromLatin1(c.entry));
        ASSERT_NE(action, nullptr) << c.entry;
        action->trigger();
        EXPECT_EQ(actions.calls, QStringList{c.call}) << c.entry;
        if (c.fields) {
            ASSERT_EQ(actions.fields.size(), 1) << c.entry;
            EXPECT_EQ(actions.fields[0], *c.fields) << c.entry;
        }
    }
}

TEST_F(PaintedRows, ActionsWriteFromTheTasksLatestRecord)
{
    // Counters are left out of a task's equality: the row is not redrawn,
    // yet the next write must carry them.
    MTask a = view.taskPainter("a")->task();
    a.rescheduleCount = 3;
    a.todayCount = 1;
    model.setTasks({a, task("b", QStringLiteral("Renew the domain"), true)});
    EXPECT_EQ(model.lastChange().changed, 0);
    click(at("a", &TaskRowPainter::Geometry::sun));
    std::unique_ptr<QMenu> menu(view.contextMenuFor("a"));
    menuEntry(menu.get(), QStringLiteral("Tomorrow"))->trigger();
    ASSERT_EQ(actions.given.size(), 2);
    for (const MTask &given : std::as_const(actions.given)) {
        EXPECT_EQ(given.rescheduleCount, 3);
        EXPECT_EQ(given.todayCount, 1);
    }
}

TEST_F(PaintedRows, ARepeatingTaskIsCompletedOnceWhileItsCompletionIsInFlight)
{
    actions.holdCompletions = true;
    MTask r = task("r");
    r.repeatRule = QStringLiteral("daily");
    model.setTasks({r, task("p")});
    const QPoint box = at("r", &TaskRowPainter::Geometry::check);
    click(box);
    click(box);
    std::unique_ptr<QMenu> menu(view.contextMenuFor("r"));
    menuEntry(menu.get(), QStringLiteral("Mark done"))->trigger();
    EXPECT_EQ(actions.calls, QStringList{"complete r"});
    actions.release();
    QCoreApplication::processEvents();
    // Once that completion has finished, a new click completes again.
    click(box);
    EXPECT_EQ(actions.calls, (QStringList{"complete r", "complete r"}));
    actions.release();
    QCoreApplication::processEvents();

    // A task that does not repeat: one store call per click.
    actions.holdCompletions = false;
    actions.calls.clear();
    const QPoint other = at("p", &TaskRowPainter::Geometry::check);
    click(other);
    click(other);
    EXPECT_EQ(actions.calls, (QStringList{"complete p", "complete p"}));
}

TEST_F(PaintedRows, OnlyAnOpenTitleShowsThePointingHand)
{
    const QPoint title = at("a", &TaskRowPainter::Geometry::title);
    QTest::mouseMove(view.viewport(), title);
    EXPECT_EQ(view.viewport()->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseMove(view.viewport(), QPoint(view.itemRect("a").left() + 2, view.itemRect("a").center().y()));
    EXPECT_EQ(view.viewport()->cursor().shape(), Qt::ArrowCursor);

    // Without an open action the title is inert: no hand, a click only selects.
    view.onOpen = nullptr;
    QTest::mouseMove(view.viewport(), title);
    EXPECT_EQ(view.viewport()->cursor().shape(), Qt::ArrowCursor);
    click(title);
    EXPECT_EQ(events, QStringList{"select a"});
    EXPECT_TRUE(actions.calls.isEmpty());
}

TEST_F(PaintedRows, RowsKeepTheirStateByKeyAndAreMeasuredAgainWhenTheyChange)
{
    // From another row: a move to where the pointer already is is not delivered.
    QTest::mouseMove(view.viewport(), at("b", &TaskRowPainter::Geometry::title));
    const QPoint pointer = at("a", &TaskRowPainter::Geometry::title);
    QTest::mouseMove(view.viewport(), pointer);
    ASSERT_EQ(view.hoveredKey(), "a");
    ASSERT_EQ(view.viewport()->mapFromGlobal(QCursor::pos()), pointer);
    const int bare = view.itemRect("a").height();

    MTask a = view.taskPainter("a")->task();
    a.tags = {QStringLiteral("ops")};
    MTask c = task("c");
    c.text = QStringLiteral("word ").repeated(60);
    model.setTasks({task("b", QStringLiteral("Renew the domain"), true), a, c});
    view.setSelectedKey(QStringLiteral("c"));
    EXPECT_EQ(view.hoveredKey(), "b") << "the hover follows the row now under the still pointer";
    EXPECT_LT(view.itemRect("b").top(), view.itemRect("a").top());
    EXPECT_LT(view.itemRect("a").top(), view.itemRect("c").top());
    EXPECT_GT(view.itemRect("a").height(), bare) << "a chip line under the title";
    EXPECT_GT(view.itemRect("c").height(), 2 * bare);
    EXPECT_EQ(view.taskState("c").selection, 1);
    EXPECT_EQ(view.taskState("a").selection, 0);

    // Compact: the same rows, two title lines at most and no trash.
    const int full = view.itemRect("c").height();
    view.setCompact(true);
    EXPECT_LT(view.itemRect("c").height(), full);
    EXPECT_TRUE(view.taskPainter("c")->geometry(view.itemRect("c").width()).trash.isEmpty());
    view.setCompact(false);

    // A hovered row that goes takes its hover with it; the rows below take
    // its place at once.
    QTest::mouseMove(view.viewport(), view.itemRect("a").center());
    ASSERT_EQ(view.hoveredKey(), "a");
    const int aTop = view.itemRect("a").top();
    model.setTasks({task("b", QStringLiteral("Renew the domain"), true), c});
    EXPECT_EQ(view.hoveredKey(), "c") << "c now lies under the pointer";
    EXPECT_EQ(view.itemRect("c").top(), aTop);
    EXPECT_EQ(view.taskPainter("a"), nullptr);
}

TEST_F(PaintedRows, ARowComingBackKeepsItsLayoutUnlessItsTaskChangedWhileAway)
{
    // A title of several lines at this width: measured through a text layout.
    const QString longTitle = QStringLiteral("Draft the hiring plan for the next two quarters ").repeated(6);
    struct Case
    {
        const char *name;
        std::function<void(MTask &)> whileAway; // null: the task stays as it was
    };
    const Case cases[] = {
        {"unchanged", nullptr},
        {"retitled", [](MTask &t) { t.text += QStringLiteral(" and the budget that goes with it").repeated(4); }},
        {"tagged", [](MTask &t) { t.tags = {QStringLiteral("ops")}; }},
        {"finished", [](MTask &t) { t.done = true; }},
    };
    for (const Case &c : cases) {
        MTask c1 = task("c", longTitle);
        model.setTasks({task("a"), c1});
        const int before = view.itemRect("c").height();
        model.setTasks({task("a")}); // a search leaves it out
        ASSERT_EQ(view.taskPainter("c"), nullptr) << c.name;
        MTask back = c1;
        if (c.whileAway)
            c.whileAway(back);
        const qint64 laidOut = TextClamp::charactersLaidOut();
        model.setTasks({task("a"), back}); // the search cleared
        ASSERT_NE(view.taskPainter("c"), nullptr) << c.name;
        EXPECT_EQ(view.taskPainter("c")->task(), back) << c.name << ": the row draws the task as it is now";
        if (!c.whileAway) {
            EXPECT_EQ(TextClamp::charactersLaidOut(), laidOut) << "the title is not laid out again";
            EXPECT_EQ(view.itemRect("c").height(), before);
        } else if (back.text != c1.text || back.tags != c1.tags) {
            EXPECT_GT(view.itemRect("c").height(), before) << c.name << ": measured again";
        }
        model.setTasks({});
    }
}

TEST_F(PaintedRows, ATooltipTellsWhatIsDrawnUnderThePointer)
{
    using G = TaskRowPainter::Geometry;
    MTask noted = task("n", QStringLiteral("Write the brief"));
    noted.description = QStringLiteral("Two pages, with the numbers from March");
    MTask marked = task("a");
    marked.todayDate = QStringLiteral("2026-03-10");
    model.setTasks({marked, task("b"), noted});
    const auto atItem = [this](const QString &key) {
        const QRect row = view.itemRect(key);
        return row.topLeft() + view.taskPainter(key)->geometry(row.width()).itemRects.at(0).center().toPoint();
    };
    struct Case
    {
        const char *name;
        QString hovered;
        std::function<QPoint()> point;
        QString tip; // empty: none shows
    };
    const Case cases[] = {
        {"the trash of the hovered row", "b", [&] { return at("b", &G::trash); }, "Delete"},
        {"the sun of a row marked for today", "a", [&] { return at("a", &G::sun); }, "Remove from Today"},
        {"the trash of a row not hovered: not drawn", "b", [&] { return at("a", &G::trash); }, {}},
        {"a meta item: the notes", "n", [&] { return atItem("n"); }, noted.description},
        {"the title", "b", [&] { return at("b", &G::title); }, {}},
    };
    // The tip of the case before goes at once (hideText lets it fade).
    const auto closeTip = [] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->inherits("QLabel") && w->objectName() == QLatin1String("qtooltip_label"))
                w->hide();
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        closeTip();
        ASSERT_FALSE(QToolTip::isVisible());
        QTest::mouseMove(view.viewport(), at(c.hovered, &G::check) + QPoint(0, 1));
        ASSERT_EQ(view.hoveredKey(), c.hovered);
        // Asked where the pointer rests, without moving it off the hovered row.
        const QPoint point = c.point();
        QHelpEvent help(QEvent::ToolTip, point, view.viewport()->mapToGlobal(point));
        QApplication::sendEvent(view.viewport(), &help);
        if (c.tip.isEmpty())
            EXPECT_FALSE(QToolTip::isVisible()) << QToolTip::text().toStdString();
        else
            EXPECT_TRUE(QToolTip::isVisible() && QToolTip::text().contains(c.tip)) << QToolTip::text().toStdString();
    }
    closeTip();
}

// A list of the given tasks shown 480 pixels wide, as tall as its rows.
struct ShownList
{
    explicit ShownList(const QList<MTask> &tasks)
    {
        view.setItemModel(&model);
        model.setTasks(tasks);
        view.resize(480, 400);
        view.show();
        fit();
    }
    void fit() { view.resize(480, view.contentHeight()); }

    FakeTaskActions actions;
    TaskItemModel model;
    TaskItemView view{&actions};
};

// Rows drawn after many others were: the painters of rows last drawn are
// kept (a few screens' worth), the others are made again when their rows
// show. Each must draw as a list drawing the rows for the first time does,
// also when the task changed while its row was away from the screen.
TEST(RowsRedrawn, ARowScrolledBackIntoViewIsDrawnAsAFreshListDrawsIt)
{
    // Nothing hovered: the pointer is off every list.
    QCursor::setPos(QPoint(5000, 5000));
    QList<MTask> list;
    for (int i = 0; i < 600; ++i) {
        MTask t = task(QStringLiteral("t%1").arg(i), QStringLiteral("Task %1 ").arg(i).repeated(1 + i % 17), i % 5 == 0);
        if (i % 3 == 0)
            t.tags = {QStringLiteral("ops")};
        if (i % 7 == 0)
            t.dueDate = QStringLiteral("2026-03-09");
        list.append(t);
    }
    const auto top = [](TaskItemView &view) {
        QImage image(480, 400, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        view.render(&image, QPoint(), QRegion(0, 0, 480, 400), QWidget::DrawChildren);
        return image;
    };
    // Every row drawn once, a slice at a time, as scrolling through does.
    const auto drawAll = [](TaskItemView &view) {
        QImage slice(480, 800, QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < view.contentHeight(); y += 800) {
            QPainter p(&slice);
            view.render(&p, QPoint(), QRegion(0, y, 480, 800), QWidget::DrawChildren);
        }
    };
    const auto fresh = [&](const QList<MTask> &now) {
        ShownList first(now);
        return top(first.view);
    };
    struct Case
    {
        const char *name;
        bool drawnBetween; // the other rows drawn after the first screen
        std::function<void(MTask &)> change; // of the first row, while away; null: none
    };
    const Case cases[] = {
        {"back unchanged", true, nullptr},
        {"retitled while its painter is still kept", false, [](MTask &t) { t.text = QStringLiteral("Renew the domain"); }},
        {"retitled after its painter went", true, [](MTask &t) { t.text = QStringLiteral("Renew the domain"); }},
        {"finished after its painter went", true, [](MTask &t) { t.done = true; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ShownList shown(list);
        TaskItemView &view = shown.view;
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        top(view);
        if (c.drawnBetween) {
            drawAll(view);
            EXPECT_LE(view.rowDelegate()->keptRows(), 256) << "painters are kept for the rows last drawn, not every row";
        }
        QList<MTask> now = list;
        if (c.change) {
            c.change(now[0]);
            shown.model.setTasks(now);
            shown.fit();
        }
        const QImage drawn = top(view);
        EXPECT_EQ(drawn, fresh(now));
    }
}

// Motion on for one test, off again after it.
// The rows carry no spacing: the list works out the space between rows and
// the lines above them from their kinds and sections. Rows as tokens: "T"
// a section's tab, "h" a tag group's heading, "t" a task, "a" the add row,
// each with its section after the colon; "p" a task of a list without
// sections (the popover's).
TEST_F(PaintedRows, SpacingAndDividersFollowFromTheRowsKindsAndSections)
{
    struct Case
    {
        const char *name;
        QStringList rows;
        QList<int> space; // above each row, then after the last
        QList<bool> divided;
    };
    const Case cases[] = {
        {"a section with its add row", {"T:a", "t:a", "t:a", "t:a", "a:a"}, {0, 4, 0, 0, 4, 3}, {0, 0, 1, 1, 1}},
        {"a section without one, then another",
         {"T:a", "t:a", "t:a", "T:b", "t:b", "a:b"},
         {0, 4, 0, 7, 4, 4, 3},
         {0, 0, 1, 0, 0, 1}},
        {"tag groups", {"T:a", "h:a", "t:a", "t:a", "h:a", "t:a", "a:a"}, {0, 0, 0, 0, 4, 0, 4, 3}, {0, 0, 0, 1, 0, 0, 1}},
        {"tag groups, no add row", {"T:a", "h:a", "t:a"}, {0, 0, 0, 7}, {0, 0, 0}},
        {"a collapsed section, then an open one", {"T:a", "T:b", "t:b"}, {0, 0, 4, 7}, {0, 0, 0}},
        {"a section without tasks", {"T:a", "a:a"}, {0, 0, 3}, {0, 1}},
        {"no sections", {"p", "p", "p"}, {0, 0, 0, 0}, {0, 0, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto records = std::make_shared<QList<MTask>>();
        records->reserve(c.rows.size());
        QList<TaskItem> items;
        for (int i = 0; i < c.rows.size(); ++i)
            items.append(rowOf(c.rows[i], QStringLiteral("r%1").arg(i), *records));
        model.setItems(items, records);
        QList<int> space;
        QList<bool> divided;
        int bottom = 0;
        for (int row = 0; row < model.rowCount(); ++row) {
            const QRect rect = view.itemRect(row);
            space.append(rect.top() - bottom);
            bottom = rect.bottom() + 1;
            divided.append(view.divided(row));
        }
        space.append(view.contentHeight() - bottom);
        EXPECT_EQ(space, c.space);
        EXPECT_EQ(divided, c.divided);
        // A tab below another section stands apart from it; a divided task
        // is a line taller than the same task undivided.
        for (int row = 1; row < model.rowCount(); ++row) {
            const TaskItem &item = model.item(row);
            if (item.kind == TaskItem::Kind::tab) {
                EXPECT_EQ(view.itemRect(row).height(), view.itemRect(0).height() + 28) << row;
            } else if (item.kind == TaskItem::Kind::task && model.item(row - 1).kind == TaskItem::Kind::task) {
                const int lines = int(view.divided(row)) - int(view.divided(row - 1));
                EXPECT_EQ(view.itemRect(row).height(), view.itemRect(row - 1).height() + lines) << row;
            }
        }
    }
}

TEST_F(PaintedRows, AnAddRowsEditorComesFromTheHostsMakerFollowsItsRowAndGoesWithIt)
{
    // Rows as "kind:group:key".
    const auto list = [&](const QStringList &rows) {
        auto records = std::make_shared<QList<MTask>>();
        records->reserve(rows.size());
        QList<TaskItem> items;
        for (const QString &row : rows)
            items.append(rowOf(row.section(':', 0, 1), row.section(':', 2), *records));
        model.setItems(items, records);
    };
    int made = 0;
    QStringList loaded;
    view.rowDelegate()->setEditorMaker({
        [&](QWidget *parent, const QModelIndex &) -> QWidget * {
            ++made;
            return new QLineEdit(parent);
        },
        [&](QWidget *, const QModelIndex &index) { loaded << index.data(TaskItemModel::GroupRole).toString(); },
    });
    list({"T:b:tb", "t:b:b1", "T:a:ta", "t:a:a1", "a:a:add"});
    const auto edit = [&](const QString &key) { view.edit(model.index(model.rowOf(key))); };
    // Over the row below its divider, where the row's "Add task" is drawn.
    const auto placed = [&] { return view.itemRect(QStringLiteral("add")).adjusted(0, 1, 0, 0); };

    edit(QStringLiteral("a1"));
    EXPECT_EQ(view.rowEditor(QStringLiteral("a1")), nullptr) << "a task row has no editor";
    EXPECT_EQ(made, 0);

    edit(QStringLiteral("add"));
    QPointer<QLineEdit> editor = qobject_cast<QLineEdit *>(view.rowEditor(QStringLiteral("add")));
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->parentWidget(), view.viewport());
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(editor->geometry(), placed());
    EXPECT_EQ(loaded, QStringList{"a"});

    // Hidden between edits, it is kept with what it holds and filled again.
    editor->setText(QStringLiteral("call mum"));
    editor->hide();
    edit(QStringLiteral("add"));
    EXPECT_EQ(view.rowEditor(QStringLiteral("add")), editor.data());
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(made, 1);
    EXPECT_EQ(loaded, (QStringList{"a", "a"}));

    struct Step
    {
        const char *name;
        QStringList rows;
    };
    const Step steps[] = {
        {"rows come above it", {"T:b:tb", "t:b:b1", "t:b:b2", "t:b:b3", "T:a:ta", "t:a:a0", "t:a:a1", "a:a:add"}},
        {"a section above it goes", {"T:a:ta", "t:a:a0", "t:a:a1", "a:a:add"}},
        {"a section comes above it", {"T:c:tc", "t:c:c1", "a:c:addc", "T:a:ta", "t:a:a1", "a:a:add"}},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        const QRect before = editor->geometry();
        list(step.rows);
        ASSERT_EQ(view.rowEditor(QStringLiteral("add")), editor.data());
        EXPECT_NE(placed(), before) << "the row moved";
        EXPECT_EQ(editor->geometry(), placed());
        EXPECT_EQ(editor->text(), "call mum");
    }
    EXPECT_EQ(made, 1);

    list({"T:c:tc", "t:c:c1", "a:c:addc"});
    EXPECT_EQ(view.rowEditor(QStringLiteral("add")), nullptr) << "its section left";
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(editor.isNull()) << "the delegate destroyed it";

    // Without a maker (the popover's list) an add row opens nothing.
    view.rowDelegate()->setEditorMaker({});
    edit(QStringLiteral("addc"));
    EXPECT_EQ(view.rowEditor(QStringLiteral("addc")), nullptr);
}

class PaintedRowsInMotion : public PaintedRows
{
protected:
    void SetUp() override
    {
        ReduceMotion::setOverride(false);
        PaintedRows::SetUp();
    }
    void TearDown() override { ReduceMotion::setOverride(true); }
};

TEST_F(PaintedRowsInMotion, OnlyATickOnScreenPopsTheBox)
{
    struct Case
    {
        const char *name;
        bool doneWhenMade;
        std::optional<bool> doneOnScreen; // a later delivery while the row is shown
        double pop;                       // right after the last change
        double doneness;
    } cases[] = {
        {"made for a finished task", true, std::nullopt, 1.0, 1.0},
        {"made open, ticked on screen", false, true, 1.3, 0.0},
        {"made finished, reopened on screen", true, false, 1.0, 1.0},
    };
    for (const Case &c : cases) {
        const QString key = QStringLiteral("k") + QString::fromLatin1(c.name).left(12);
        model.setTasks({task(key, QStringLiteral("Ship the deck"), c.doneWhenMade)});
        QCoreApplication::processEvents(); // drawn: on screen
        if (c.doneOnScreen)
            model.setTasks({task(key, QStringLiteral("Ship the deck"), *c.doneOnScreen)});
        EXPECT_DOUBLE_EQ(view.taskState(key).pop, c.pop) << c.name;
        EXPECT_DOUBLE_EQ(view.taskState(key).doneness, c.doneness) << c.name << ": where the box starts from";
    }
}

TEST_F(PaintedRowsInMotion, AFewRowsEnteringMoveInAndManyShowAtOnce)
{
    model.setTasks({task("a"), task("new"), task("b", QStringLiteral("Renew the domain"), true)});
    EXPECT_LT(view.value(QStringLiteral("enter"), "new"), 1);
    EXPECT_EQ(view.value(QStringLiteral("enter"), "a"), 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return view.value(QStringLiteral("enter"), "new") == 1; }, 5000));

    QList<MTask> many = {task("a"), task("new")};
    for (int i = 0; i < 6; ++i)
        many.append(task(QStringLiteral("m%1").arg(i)));
    model.setTasks(many);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(view.value(QStringLiteral("enter"), QStringLiteral("m%1").arg(i)), 1) << i;
}

TEST_F(PaintedRows, APressedPartIsDrawnAtSeventyPercentUntilReleased)
{
    using G = TaskRowPainter::Geometry;
    struct Case
    {
        const char *name;
        QRectF G::*part;
        TaskRowPainter::Part pressed;
    };
    const Case cases[] = {
        {"box", &G::check, TaskRowPainter::Part::check},
        {"title", &G::title, TaskRowPainter::Part::title},
        {"sun", &G::sun, TaskRowPainter::Part::sun},
    };
    const QRect row = view.itemRect("a");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QRect part = (view.taskPainter("a")->geometry(row.width()).*c.part).toAlignedRect().translated(row.topLeft());
        // The ink of the part against the row under it.
        const auto contrastOf = [&] {
            const QImage picture = view.viewport()->grab().toImage();
            const QColor under = PictureChecks::dominantColor(picture, part);
            return PictureChecks::contrast(PictureChecks::inkIn(picture, part, under), under);
        };
        QTest::mouseMove(view.viewport(), at("b", &G::title));
        const double rest = contrastOf();
        const QPoint point = at("a", c.part);
        QTest::mousePress(view.viewport(), Qt::LeftButton, {}, point);
        EXPECT_EQ(view.taskState("a").pressed, c.pressed);
        const double pressed = contrastOf();
        EXPECT_LT(pressed, rest * 0.9) << "pressed " << pressed << " at rest " << rest;
        QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, QPoint(1, row.bottom() + 40));
        EXPECT_EQ(view.taskState("a").pressed, TaskRowPainter::Part::none);
        EXPECT_NEAR(contrastOf(), rest, 0.01) << "released, it is drawn at rest again";
    }
}

TEST_F(PaintedRowsInMotion, AFewRowsLeavingCloseTheirSpaceAndManyGoAtOnce)
{
    // Six rows; the cases take some of them away.
    const auto six = [] {
        QList<MTask> list;
        for (const char *id : {"a", "b", "c", "d", "e", "f"})
            list.append(task(QString::fromLatin1(id), QStringLiteral("Task %1").arg(QLatin1String(id))));
        return list;
    };
    struct Case
    {
        const char *name;
        QStringList kept;
        bool closing; // drawn on the way out, their space closing
    };
    const Case cases[] = {
        {"one goes", {"a", "c", "d", "e", "f"}, true},
        {"two go in two places", {"a", "c", "e", "f"}, true},
        {"four go", {"a", "f"}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        model.setTasks(six());
        ASSERT_TRUE(QTest::qWaitFor([&] { return view.leavingRows() == 0; }, 5000));
        const int height = view.contentHeight();
        QList<MTask> kept;
        for (const MTask &t : six())
            if (c.kept.contains(t.id))
                kept.append(t);
        model.setTasks(kept);
        int settled = 0;
        for (const QString &key : c.kept)
            settled += view.taskPainter(key)->heightForWidth(view.itemRect(key).width());
        EXPECT_EQ(view.leavingRows() > 0, c.closing);
        if (c.closing) {
            EXPECT_GT(view.contentHeight(), settled) << "the space of the rows that went is still open";
            EXPECT_LE(view.contentHeight(), height);
            EXPECT_TRUE(QTest::qWaitFor([&] { return view.leavingRows() == 0; }, 5000));
        }
        EXPECT_EQ(view.contentHeight(), settled) << "closed";
        EXPECT_EQ(view.itemRect("f").bottom() + 1, settled);
    }
}

TEST_F(PaintedRowsInMotion, ASectionClosingTakesItsCardAwayAsOneHoweverLong)
{
    // Ten tasks on one card under its tab.
    auto records = std::make_shared<QList<MTask>>();
    for (int i = 0; i < 10; ++i)
        records->append(task(QStringLiteral("t%1").arg(i)));
    const auto listing = [&](bool open) {
        QList<TaskItem> items;
        TaskItem tab;
        tab.kind = TaskItem::Kind::tab;
        tab.key = QStringLiteral("tab");
        tab.group = QStringLiteral("today");
        tab.label = QStringLiteral("Today");
        tab.count = 10;
        tab.toggles = true;
        tab.collapsed = !open;
        items.append(tab);
        for (int i = 0; open && i < records->size(); ++i) {
            TaskItem row;
            row.key = records->at(i).id;
            row.group = tab.group;
            row.task = &records->at(i);
            items.append(row);
        }
        return items;
    };
    for (const bool expected : {false, true}) {
        SCOPED_TRACE(expected ? "the section said to close" : "ten rows going unannounced");
        model.setItems(listing(true), records);
        ASSERT_TRUE(QTest::qWaitFor([&] { return view.leavingRows() == 0 && view.value("group", "today") == 1; }, 5000));
        const int open = view.contentHeight();
        if (expected)
            view.expectGroupExit(QStringLiteral("today"));
        model.setItems(listing(false), records);
        const int tab = view.itemRect("tab").height();
        EXPECT_EQ(view.leavingRows(), expected ? 1 : 0);
        if (expected) {
            EXPECT_GT(view.contentHeight(), tab);
            EXPECT_LE(view.contentHeight(), open);
        }
        EXPECT_TRUE(QTest::qWaitFor([&] { return view.leavingRows() == 0; }, 5000));
        EXPECT_EQ(view.contentHeight(), tab);
    }

    // Opening it again: the card comes in from a little above at 0.98.
    model.setItems(listing(true), records);
    view.playGroupEntry(QStringLiteral("today"));
    EXPECT_LT(view.value("group", "today"), 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return view.value("group", "today") == 1; }, 5000));
}

// Animation time that moves only when told: what is on screen at a point of
// a transition, whatever the machine's speed.
class SteppedClock : public QAnimationDriver
{
public:
    SteppedClock() { install(); }
    ~SteppedClock() override { uninstall(); }
    qint64 elapsed() const override { return ms_; }
    void step(int ms)
    {
        ms_ += ms;
        advance();
        QCoreApplication::processEvents();
    }

private:
    qint64 ms_ = 0;
};

// A pinned tab over nothing, then "Today" over a card of the tasks (or over
// none, with its chevron as it is when open).
QList<TaskItem> pinnedAndToday(const std::shared_ptr<QList<MTask>> &records, bool open)
{
    TaskItem pinned;
    pinned.kind = TaskItem::Kind::tab;
    pinned.key = QStringLiteral("tab:pinned");
    pinned.group = QStringLiteral("pinned");
    pinned.label = QStringLiteral("Pinned");
    TaskItem tab;
    tab.kind = TaskItem::Kind::tab;
    tab.key = QStringLiteral("tab:today");
    tab.group = QStringLiteral("today");
    tab.label = QStringLiteral("Today");
    tab.count = int(records->size());
    tab.toggles = true;
    QList<TaskItem> items{pinned, tab};
    for (int i = 0; open && i < records->size(); ++i) {
        TaskItem row;
        row.key = records->at(i).id;
        row.group = tab.group;
        row.task = &records->at(i);
        items.append(row);
    }
    return items;
}

// The lowest line of the picture with text on it (ink darker than the card's
// face) between `top` and `bottom`, or -1.
int lowestTextLine(const QImage &picture, int top, int bottom)
{
    for (int y = std::min(bottom, picture.height() - 1); y >= top; --y)
        for (int x = 60; x < picture.width() - 80; ++x)
            if (PictureChecks::contrast(picture.pixelColor(x, y), Qt::white) > 1.8)
                return y;
    return -1;
}

TEST_F(PaintedRowsInMotion, ACardOpeningMovesInFromItsTopEdgeByItsHeightOverNothingAbove)
{
    auto records = std::make_shared<QList<MTask>>();
    for (int i = 0; i < 10; ++i)
        records->append(task(QStringLiteral("t%1").arg(i)));
    view.resize(480, 700);
    model.setItems(pinnedAndToday(records, true), records);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.value("group", "today") == 1 && view.value("enter", "t9") == 1; }, 5000));
    const QImage settled = view.viewport()->grab().toImage();
    const int top = view.itemRect("tab:today").bottom() + 1; // the card's top, under its tab
    const int height = view.contentHeight() - top;            // the card's, to the list's end
    ASSERT_GT(height, 300);
    const int text = lowestTextLine(settled, top, view.contentHeight());
    ASSERT_GT(text, top + height / 2) << "the last task's title";

    SteppedClock clock;
    model.setItems(pinnedAndToday(records, false), records);
    model.setItems(pinnedAndToday(records, true), records);
    view.playGroupEntry(QStringLiteral("today"));
    while (view.value("group", "today") < 0.5)
        clock.step(4);
    const qreal entry = view.value("group", "today");
    ASSERT_LT(entry, 0.9);
    const QImage moving = view.viewport()->grab().toImage();

    // Grown about its top from 0.98 and moved up by the part of its height
    // still to come.
    const qreal scale = 0.98 + 0.02 * entry;
    const qreal expected = top + scale * (text - top) - (1 - entry) * height;
    EXPECT_NEAR(lowestTextLine(moving, top, view.contentHeight()), expected, 4) << "at " << entry;
    // Drawn within its own room: the tabs above are as they were (but for the
    // card's top edge, drawn under the tab's).
    EXPECT_EQ(moving.copy(0, 0, moving.width(), top - 1), settled.copy(0, 0, settled.width(), top - 1));
    while (view.value("group", "today") != 1)
        clock.step(16);
    EXPECT_EQ(view.viewport()->grab().toImage(), settled) << "settled where it was";
}

TEST_F(PaintedRowsInMotion, ACardClosingShrinksTo097AboutItsTopsMiddle)
{
    auto records = std::make_shared<QList<MTask>>();
    for (int i = 0; i < 10; ++i)
        records->append(task(QStringLiteral("t%1").arg(i)));
    view.resize(480, 700);
    model.setItems(pinnedAndToday(records, true), records);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.value("group", "today") == 1 && view.leavingRows() == 0; }, 5000));
    const int open = view.contentHeight();
    const int top = view.itemRect("tab:today").bottom() + 1;
    const int width = view.viewport()->width();

    SteppedClock clock;
    view.expectGroupExit(QStringLiteral("today"));
    model.setItems(pinnedAndToday(records, false), records);
    ASSERT_EQ(view.leavingRows(), 1);
    const int closed = top;
    // How far it is on its way: the part of its space closed.
    const auto progress = [&] { return 1 - qreal(view.contentHeight() - closed) / (open - closed); };
    while (progress() < 0.7)
        clock.step(4);
    const qreal t = progress();
    ASSERT_LT(t, 0.95);
    const QImage picture = view.viewport()->grab().toImage();

    // The card's face along a line in its padding above the first task: its
    // edges stand off the list's background by as much on each side.
    const QRgb background = picture.pixel(width / 2, picture.height() - 1);
    const int y = top + 3;
    int left = 0, right = width - 1;
    while (left < width && picture.pixel(left, y) == background)
        ++left;
    while (right > left && picture.pixel(right, y) == background)
        --right;
    ASSERT_LT(left, right) << "the card is drawn at " << t;
    EXPECT_LE(std::abs(left - (width - 1 - right)), 1) << "about the middle: " << left << ", " << right;
    EXPECT_NEAR(right - left + 1, width * (1 - 0.03 * t), 1.5) << "at " << t;
    while (view.leavingRows() > 0)
        clock.step(16);
    EXPECT_EQ(view.contentHeight(), closed);
}

TEST(TaskRowPainter, AMegabyteTitleIsLaidOutOnlyUpToTheLinesShown)
{
    const QString huge = QStringLiteral("word ").repeated(200 * 1024);
    for (bool compact : {false, true}) {
        TaskRowPainter painter;
        painter.setTask(task("t", huge), {compact, std::nullopt, true});
        TaskRowPainter small;
        small.setTask(task("s", QStringLiteral("word ").repeated(400)), {compact, std::nullopt, true});
        const qint64 before = TextClamp::charactersLaidOut();
        const int height = painter.heightForWidth(480);
        QImage image(480, height, QImage::Format_ARGB32_Premultiplied);
        QPainter p(&image);
        painter.paint(p, QRect(0, 0, 480, height), {});
        p.end();
        EXPECT_LT(TextClamp::charactersLaidOut() - before, 20000) << "compact " << compact;
        const int lines = compact ? 2 : TaskRowPainter::fullTitleLines;
        EXPECT_EQ(painter.title().layout(int(painter.geometry(480).title.width())).lines.size(), lines);
        EXPECT_TRUE(painter.title().layout(int(painter.geometry(480).title.width())).elided);
        // As tall as a title that just reaches the limit.
        EXPECT_EQ(height, small.heightForWidth(480)) << "compact " << compact;
    }
}

} // namespace
