#include "FakeTaskActions.h"
#include "TaskRow.h"
#include "TaskRowList.h"

#include <QMenu>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

namespace {

MTask task(const QString &id, bool done = false)
{
    MTask t;
    t.id = id;
    t.text = QStringLiteral("Task ") + id;
    t.done = done;
    return t;
}

TEST(TaskRowList, ReusesRowsByIdAcrossUpdates)
{
    FakeTaskActions actions;
    TaskRowList list(&actions);
    list.setCompact(true);
    list.resize(400, 300);
    list.show();
    list.setTasks({task("a"), task("b")});
    QPointer<TaskRow> a = list.row("a"), b = list.row("b");
    ASSERT_TRUE(a && b);
    a->setHovering(true);

    list.setTasks({task("b"), task("a", true), task("c")});
    EXPECT_EQ(list.row("a"), a.data());
    EXPECT_EQ(list.row("b"), b.data());
    EXPECT_TRUE(a->hovering());
    EXPECT_TRUE(a->task().done);
    EXPECT_TRUE(a->compact());
    EXPECT_EQ(list.keys(), (QStringList{"b", "a", "c"}));
    QCoreApplication::sendPostedEvents();
    EXPECT_LT(b->y(), a->y());
    EXPECT_LT(a->y(), list.row("c")->y());

    list.setSelectedId(QStringLiteral("c"));
    EXPECT_TRUE(list.row("c")->selected());
    EXPECT_FALSE(a->selected());

    list.setTasks({task("a", true)});
    EXPECT_EQ(list.row("a"), a.data());
    EXPECT_EQ(list.row("b"), nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return b.isNull(); }, 5000));
    EXPECT_TRUE(a->hovering());
}

TEST(TaskRowList, RowsActOnTheStoreTheyWereGiven)
{
    FakeTaskActions actions;
    TaskRowList list(&actions);
    list.setTasks({task("a")});
    std::unique_ptr<QMenu> menu(list.row("a")->buildContextMenu());
    menu->actions().constLast()->trigger();
    EXPECT_EQ(actions.calls, QStringList{"remove a"});
}

} // namespace
