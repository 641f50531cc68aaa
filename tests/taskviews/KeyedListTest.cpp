#include "FakeTaskActions.h"
#include "KeyedList.h"
#include "TaskRow.h"
#include "TaskRowList.h"
#include "TextPrinting.h"

#include <QLayout>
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
            if (before.contains(key))
                EXPECT_EQ(list.widget(key), before.value(key)) << "a kept key keeps its widget: " << key.toStdString();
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
