#include "FakeTaskActions.h"
#include "KeyedList.h"
#include "ReduceMotion.h"
#include "TaskRow.h"
#include "TaskRowList.h"
#include "TextPrinting.h"
#include "TransitionEffect.h"

#include <QLayout>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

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

// The layout's widgets by name, leaving ones included.
QStringList laidOut(const KeyedList &list)
{
    QStringList names;
    for (int i = 0; i < list.layout()->count(); ++i)
        names.append(list.layout()->itemAt(i)->widget()->objectName());
    return names;
}

TEST(KeyedList, LaysOutTheKeysInOrderAndLetsLeavingWidgetsGoFromWhereTheyWere)
{
    KeyedList list([](const QString &key) {
        auto *w = new QWidget;
        w->setObjectName(key);
        return w;
    });
    list.show();
    struct Step
    {
        QStringList keys;
        QStringList laidOut;      // at once
        QStringList afterLeaving; // once the leaving widgets are gone
    };
    const QStringList many = [] {
        QStringList keys;
        for (int i = 0; i < 40; ++i)
            keys.append(QString::number(i));
        return keys;
    }();
    QStringList reversed = many;
    std::reverse(reversed.begin(), reversed.end());
    const Step steps[] = {
        {{"a", "b", "c"}, {"a", "b", "c"}, {"a", "b", "c"}},
        {{"c", "a", "b"}, {"c", "a", "b"}, {"c", "a", "b"}},
        {{"b"}, {"c", "a", "b"}, {"b"}},
        {{"a", "b", "d"}, {"a", "b", "d"}, {"a", "b", "d"}},
        // b leaves between a and d, which swap places around it.
        {{"d", "a"}, {"d", "a", "b"}, {"d", "a"}},
        {{"x", "a", "d"}, {"x", "a", "d"}, {"x", "a", "d"}},
        // Those leaving before every kept widget stay on top.
        {many, QStringList{"x", "a", "d"} + many, many},
        {reversed, reversed, reversed},
        {{}, reversed, {}},
    };
    for (const Step &step : steps) {
        QHash<QString, QWidget *> before;
        for (const QString &key : list.keys())
            before.insert(key, list.widget(key));
        list.setKeys(step.keys);
        EXPECT_EQ(list.keys(), step.keys);
        EXPECT_EQ(laidOut(list), step.laidOut);
        for (const QString &key : step.keys) {
            ASSERT_TRUE(list.widget(key)) << key.toStdString();
            if (before.contains(key)) {
                EXPECT_EQ(list.widget(key), before.value(key)) << "a kept key keeps its widget: " << key.toStdString();
            }
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(laidOut(list), step.afterLeaving);
    }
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

// Motion on for one test, off again after it.
class TaskRowListMotion : public ::testing::Test
{
protected:
    void SetUp() override { ReduceMotion::setOverride(false); }
    void TearDown() override { ReduceMotion::setOverride(true); }
};

TEST_F(TaskRowListMotion, ANewRowEntersFromItsOwnHeight)
{
    FakeTaskActions actions;
    TaskRowList list(&actions);
    list.resize(300, 400);
    list.show();
    list.setTasks({task("a")});
    MTask tall = task("tall");
    tall.text = QStringLiteral("A task whose title runs over two lines at this width, at the very least");
    tall.tags = QStringList{"eng", "ops", "design", "hiring"};
    tall.dueDate = QStringLiteral("2026-03-12");
    list.setTasks({task("a"), tall});
    TaskRow *row = list.row("tall");
    auto *effect = qobject_cast<TransitionEffect *>(row->graphicsEffect());
    ASSERT_TRUE(effect) << "the row enters with the row transition";
    const qreal rise = effect->offsetY();
    QCoreApplication::sendPostedEvents(); // the row's layout settles on what it shows
    EXPECT_EQ(rise, -row->sizeHint().height()) << "moved in by its height with the task, not an empty row's";
}

TEST_F(TaskRowListMotion, ALeavingRowClosesSoTheRowsBelowMoveUpWithIt)
{
    // In a window taller than the rows, as hosts show it: the space left is below.
    FakeTaskActions actions;
    QWidget window;
    auto *column = new QVBoxLayout(&window);
    auto *list = new TaskRowList(&actions);
    column->addWidget(list);
    column->addStretch(1);
    window.resize(400, 300);
    window.show();
    list->setTasks({task("a"), task("b"), task("c")});
    QCoreApplication::sendPostedEvents();
    QPointer<TaskRow> b = list->row("b"), c = list->row("c");
    const int start = c->y(), end = start - b->height();
    ASSERT_GT(b->height(), 0);

    list->setTasks({task("a"), task("c")});
    QSet<int> seen;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            seen.insert(c->y());
            return b.isNull();
        },
        5000));
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(c->y(), end);
    EXPECT_TRUE(std::any_of(seen.cbegin(), seen.cend(), [&](int y) { return y < start && y > end; }))
        << "the row below passes the places in between";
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
