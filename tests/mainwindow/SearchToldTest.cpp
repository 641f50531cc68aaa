// What a screen reader hears of a search over the main window's list, read
// off the real accessibility bus by the list tests' own listener
// (atspi-listen.py, through Debian's python3-pyatspi): the count of what a
// query found, once typing pauses on it, as one alert; nothing when the
// query is cleared. Runs on a private desktop with the accessibility bus
// (with-accessibility.sh).
#include "AtSpiListener.h"
#include "FakeTaskActions.h"
#include "WindowFixtures.h"

#include "SearchField.h"
#include "TaskListView.h"
#include "UIState.h"

#include <QAccessible>
#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

class SearchOnTheBus : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QTest::qWaitFor([] { return QAccessible::isActive(); }, 10000))
            << "QAccessible is not active: no accessibility bus? Run through ctest (with-accessibility.sh)";
        feed(store, openTasks({{.id = "a", .text = "Call the plumber"},
                               {.id = "b", .text = "Plan the trip"},
                               {.id = "c", .text = "Pay the plumber"},
                               {.id = "d", .text = "Water the plants"}}));
        auto *box = new QVBoxLayout(&window);
        box->addWidget(marker);
        box->addWidget(search);
        box->addWidget(list);
        QObject::connect(search, &SearchField::textChanged, &model, &MainWindow::setQuery);
        window.resize(480, 600);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        search->field()->setFocus();

        const QString failure = listener.start();
        ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
    }
    // The alerts a reader speaks (an alert as it shows, by its name) after
    // the keys, once the query has had well over its pause to settle.
    QStringList alertsAfter(const std::function<void()> &keys)
    {
        EXPECT_TRUE(listener.heardMark()) << "the mark before";
        listener.events.clear();
        keys();
        QTest::qWait(TaskListView::querySettleMs * 3);
        EXPECT_TRUE(listener.heardMark()) << "the mark after";
        QStringList alerts;
        for (const QJsonObject &e : std::as_const(listener.events))
            if (e.value("role") == "alert" && e.value("type") == "object:state-changed:showing"
                && e.value("detail1").toInt())
                alerts.append(e.value("source").toString());
        return alerts;
    }

    TaskStore store;
    UIState ui;
    FakeTaskActions actions;
    MainWindow model{&store, &ui, &actions};
    QWidget window;
    QLineEdit *marker = new QLineEdit;
    SearchField *search = new SearchField(&ui);
    TaskListView *list = new TaskListView(&model, &store, &actions, {});
    AtSpiListener listener{marker};
};

TEST_F(SearchOnTheBus, EachSettledQueryIsToldItsCountOnceAndAClearedOneNothing)
{
    struct Step
    {
        const char *name;
        const char *typed; // keys typed at the end of the query; null: the query is cleared
        QStringList alerts;
    };
    const Step steps[] = {
        {"a query typed key by key", "pl", {"4 results"}},
        {"typed further, to none", "umber c", {"No results"}},
        {"cleared", nullptr, {}},
        {"a query matching one", "trip", {"1 result"}},
        {"cleared again", nullptr, {}},
        {"the same query again is told again", "trip", {"1 result"}},
        {"typed over the last query", "\b\b\b\bplumber", {"2 results"}},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        const QStringList alerts = alertsAfter([&] {
            if (step.typed)
                QTest::keyClicks(search->field(), QString::fromUtf8(step.typed));
            else
                search->field()->clear();
        });
        EXPECT_EQ(alerts, step.alerts);
    }
}

} // namespace
