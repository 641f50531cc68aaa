// The painted task lists: the row model applying a new list as what changed,
// what a click on each part of a painted row does, the row's context menu,
// the text assistive technology reads, and a title of any length costing
// what a short one does.
#include "FakeTaskActions.h"

#include "TaskItemModel.h"
#include "TaskItemView.h"
#include "TaskRowPainter.h"
#include "TextClamp.h"

#include <QAction>
#include <QMenu>
#include <QPainter>
#include <QPersistentModelIndex>
#include <QTest>

#include <gtest/gtest.h>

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

TEST_F(PaintedRows, ContextMenuOffersTheTasksActions)
{
    auto texts = [](QMenu *menu) {
        QStringList list;
        for (QAction *action : menu->actions())
            list.append(action->isSeparator() ? QStringLiteral("-") : action->text());
        return list;
    };
    std::unique_ptr<QMenu> open(view.contextMenuFor("a"));
    EXPECT_EQ(texts(open.get()), (QStringList{"Remove from Today", "Push to", "Mark done", "-", "Delete"}));
    std::unique_ptr<QMenu> done(view.contextMenuFor("b"));
    EXPECT_EQ(texts(done.get()), (QStringList{"Reopen", "-", "Delete"}));
    done->actions().at(0)->trigger();
    open->actions().at(2)->trigger();
    EXPECT_EQ(actions.calls, (QStringList{"update b", "complete a"}));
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
