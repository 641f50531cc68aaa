// What a screen reader hears of a painted task list, read off the real
// accessibility bus by a listener of its own (atspi-listen.py, through
// Debian's python3-pyatspi): rows coming and going are told as children
// changed, a search over a thousand tasks in a bounded number of events, a
// task done by its check state (as an alert when its row leaves the list),
// and rows whose spoken text and state stayed not at all.
// Runs on a private desktop with the accessibility bus (with-accessibility.sh).
#include "AtSpiListener.h"
#include "FakeTaskActions.h"

#include "TaskItemModel.h"
#include "TaskItemView.h"

#include <QAccessible>
#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// Debian's interpreter: the bindings are installed for it.
MTask task(int i, bool done = false)
{
    MTask t;
    t.id = QStringLiteral("t%1").arg(i);
    t.text = QStringLiteral("Task %1").arg(i);
    t.done = done;
    return t;
}

QList<MTask> tasks(int count, const std::function<bool(int)> &keep = {})
{
    QList<MTask> list;
    for (int i = 0; i < count; ++i)
        if (!keep || keep(i))
            list.append(task(i));
    return list;
}

class ListOnTheBus : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QTest::qWaitFor([] { return QAccessible::isActive(); }, 10000))
            << "QAccessible is not active: no accessibility bus? Run through ctest (with-accessibility.sh)";
        auto *box = new QVBoxLayout(&window);
        box->addWidget(marker);
        box->addWidget(view);
        view->setItemModel(&model);
        model.setTasks(tasks(1000));
        window.resize(480, 600);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

        const QString failure = listener.start();
        ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
    }
    // The events heard between two marks, the marks left out.
    QList<QJsonObject> during(const std::function<void()> &change)
    {
        EXPECT_TRUE(listener.heardMark()) << "the mark before";
        listener.events.clear();
        change();
        EXPECT_TRUE(listener.heardMark()) << "the mark after";
        QList<QJsonObject> heard;
        for (const QJsonObject &e : std::as_const(listener.events))
            if (!e.value("data").toString().startsWith("mark ") && !e.value("source").toString().startsWith("mark "))
                heard.append(e);
        return heard;
    }
    static QStringList typesOf(const QList<QJsonObject> &heard)
    {
        QStringList types;
        for (const QJsonObject &e : heard)
            types.append(e.value("type").toString());
        return types;
    }

    FakeTaskActions actions;
    TaskItemModel model;
    QWidget window;
    QLineEdit *marker = new QLineEdit;
    TaskItemView *view = new TaskItemView(&actions);
    AtSpiListener listener{marker};
};

TEST_F(ListOnTheBus, ASearchAtAThousandTasksIsToldInABoundedNumberOfEvents)
{
    struct Step
    {
        const char *name;
        std::function<bool(int)> keep;
        qsizetype rows;
    };
    const Step steps[] = {
        {"typing narrows to the tasks with a 7", [](int i) { return QString::number(i).contains('7'); }, 271},
        {"clearing brings all of them back", {}, 1000},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        const QList<QJsonObject> heard = during([&] { model.setTasks(tasks(1000, step.keep)); });
        ASSERT_EQ(model.rowCount(), step.rows);
        const QStringList types = typesOf(heard);
        EXPECT_LE(heard.size(), 8) << types.join(' ').toStdString();
        EXPECT_TRUE(std::any_of(types.cbegin(), types.cend(), [](const QString &t) {
            return t.startsWith("object:children-changed") || t == "object:model-changed";
        })) << "a reader is told the rows changed: " << types.join(' ').toStdString();
    }
}

TEST_F(ListOnTheBus, AFewRowsComingAndGoingAreToldAsChildrenChanged)
{
    // t1 and t5 go, t1000 comes after t3.
    QList<MTask> next = tasks(1000, [](int i) { return i != 1 && i != 5; });
    next.insert(2, task(1000));
    const QList<QJsonObject> heard = during([&] { model.setTasks(next); });
    QStringList added, removed;
    for (const QJsonObject &e : heard) {
        if (e.value("type") == "object:children-changed:add")
            added.append(e.value("data").toString());
        else if (e.value("type") == "object:children-changed:remove")
            removed.append(e.value("data").toString());
    }
    EXPECT_EQ(added, QStringList{"Task 1000"});
    EXPECT_EQ(removed.size(), 2) << typesOf(heard).join(' ').toStdString();
    EXPECT_LE(heard.size(), 6) << "nothing of the rows that stayed: " << typesOf(heard).join(' ').toStdString();
}

TEST_F(ListOnTheBus, ATaskDoneIsToldByItsCheckAndNothingElseOfTheRestIs)
{
    // Every row but the first also takes a tag: changed to the list, the
    // same to a reader.
    QList<MTask> next = tasks(1000);
    for (int i = 1; i < next.size(); ++i)
        next[i].tags = {QStringLiteral("ops")};
    next[3].done = true;
    const QList<QJsonObject> heard = during([&] { model.setTasks(next); });
    ASSERT_GE(model.lastChange().changed, 999);
    QStringList checked;
    for (const QJsonObject &e : heard)
        if (e.value("type") == "object:state-changed:checked")
            checked.append(e.value("source").toString() + (e.value("detail1").toInt() ? " on" : " off"));
    EXPECT_EQ(checked, QStringList{"Task 3, done on"});
    EXPECT_LE(heard.size(), 3) << typesOf(heard).join(' ').toStdString();
}

TEST_F(ListOnTheBus, ATaskCompletedThatLeavesTheListIsToldAsAnAlert)
{
    struct Case
    {
        const char *name;
        bool completed; // its box pressed first
        bool leaves;    // else it stays, done
        QStringList alerts;
    };
    const Case cases[] = {
        {"completed and gone", true, true, {"Completed: Task 3"}},
        {"another completed and gone", true, true, {"Completed: Task 3"}},
        {"completed and still listed", true, false, {}},
        {"gone without being completed", false, true, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        model.setTasks(tasks(1000));
        if (c.completed)
            view->pressRow(QStringLiteral("t3"));
        QList<MTask> next = tasks(1000, [&](int i) { return i != 3 || !c.leaves; });
        if (!c.leaves)
            next[3].done = true;
        const QList<QJsonObject> heard = during([&] { model.setTasks(next); });
        // What a reader speaks: an alert as it shows, by its name.
        QStringList alerts, checked;
        for (const QJsonObject &e : heard) {
            if (e.value("role") == "alert" && e.value("type") == "object:state-changed:showing" && e.value("detail1").toInt())
                alerts.append(e.value("source").toString());
            if (e.value("type") == "object:state-changed:checked")
                checked.append(e.value("source").toString());
        }
        EXPECT_EQ(alerts, c.alerts) << typesOf(heard).join(' ').toStdString();
        EXPECT_EQ(checked, c.leaves ? QStringList{} : QStringList{"Task 3, done"});
    }
}

} // namespace
