// The window's state over a task store: the day the date view uses, the
// collapsed set across views, and the signal that tells the list to redraw.
#include "WindowFixtures.h"

#include "Clock.h"
#include "DateISO.h"
#include "FakeTaskActions.h"
#include "UIState.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

class WindowState : public ::testing::Test
{
protected:
    void TearDown() override { Clock::reset(); }
    TaskStore store;
    UIState ui;
    FakeTaskActions actions;
};

QStringList idsOf(const TaskList &tasks)
{
    return MainWindow::taskIds(tasks);
}

} // namespace

TEST_F(WindowState, TakesTheDayWhenBuiltWhenShownAndAtMidnight)
{
    Clock::set(QDateTime(QDate(2026, 3, 10), QTime(23, 59, 59, 800)));
    feed(store, openTasks({{.id = "dueTuesday", .due = day("2026-03-10")},
                           {.id = "dueWednesday", .due = day("2026-03-11")}}));
    MainWindow window(&store, &ui, &actions);
    EXPECT_EQ(window.today(), "2026-03-10");
    EXPECT_EQ(outline(window.sections()), (QStringList{"today: dueTuesday", "thisWeek: dueWednesday"}));

    // Left open across midnight, the window moves on with the clock.
    QSignalSpy days(&window, &MainWindow::todayChanged);
    Clock::advance(400);
    ASSERT_TRUE(days.wait(5000)) << "the window kept yesterday after midnight";
    EXPECT_EQ(window.today(), "2026-03-11");
    const QStringList expected{"overdue: dueTuesday", "today: dueWednesday"};
    EXPECT_EQ(outline(window.sections()), expected);
    // The store's own lists, which take the day afresh, agree with the sections.
    EXPECT_EQ(idsOf(store.overdue()), QStringList{"dueTuesday"});
    EXPECT_EQ(idsOf(store.today()), QStringList{"dueWednesday"});

    // Shown again days later (the machine slept through the midnights).
    Clock::set(QDateTime(QDate(2026, 3, 13), QTime(8, 0)));
    EXPECT_EQ(window.today(), "2026-03-11");
    window.takeToday();
    EXPECT_EQ(window.today(), "2026-03-13");
    EXPECT_EQ(outline(window.sections()), QStringList{"overdue: dueTuesday dueWednesday"});
}

TEST_F(WindowState, TellsTheListToRedrawOnEveryInputOfTheSections)
{
    Clock::set(QDateTime(QDate(2026, 3, 11), QTime(10, 0)));
    MainWindow window(&store, &ui, &actions);
    QSignalSpy redraws(&window, &MainWindow::sectionsChanged);
    // The store's deliveries are told on the turn after them.
    const std::pair<const char *, std::function<void()>> inputs[] = {
        {"open tasks", [&] { store.applyOpenSnapshot(StoreFixtures::snapshot({})); settleDeliveries(); }},
        {"finished tasks", [&] { store.applyDoneSnapshot(StoreFixtures::snapshot({})); settleDeliveries(); }},
        {"open tasks failing", [&] { store.applyOpenSnapshot(StoreFixtures::failure(QStringLiteral("down"))); settleDeliveries(); }},
        {"view", [&] { window.setView(MainWindow::ListView::tags); }},
        {"query", [&] { window.setQuery(QStringLiteral("x")); }},
        {"collapse", [&] { window.toggleCollapsed(MainWindow::Section{.id = QStringLiteral("today")}); }},
        {"day", [&] { window.takeToday(); }},
    };
    for (const auto &[name, change] : inputs) {
        const qsizetype before = redraws.size();
        change();
        EXPECT_EQ(redraws.size(), before + 1) << name;
    }
    const qsizetype before = redraws.size();
    window.setSelectedId(QStringLiteral("a"));
    window.setScope(QStringLiteral("mine"));
    EXPECT_EQ(redraws.size(), before) << "selection and scope do not change the sections";
}

TEST_F(WindowState, TellsTheListOfTheStoresDeliveriesOnceOnTheNextTurn)
{
    MainWindow window(&store, &ui, &actions);
    QSignalSpy redraws(&window, &MainWindow::sectionsChanged);
    // Whatever else hears of a delivery (the tray's count) goes before the
    // list's rebuild: the window says nothing inside the delivery, and what
    // the delivery queued (the tray's own update) runs first.
    int toldDuringDelivery = -1, toldBeforeQueued = -1;
    QObject::connect(&store, &TaskStore::openChanged, &window, [&] {
        toldDuringDelivery = int(redraws.size());
        QMetaObject::invokeMethod(&window, [&] { toldBeforeQueued = int(redraws.size()); }, Qt::QueuedConnection);
    });
    const QList<MTask> open = openTasks({{.id = "a"}, {.id = "b"}});
    QList<docdb::DocumentSnapshot> docs;
    for (qsizetype i = 0; i < open.size(); ++i)
        docs.append(StoreFixtures::doc(open[i].id, documentOf(open[i], double(i))));
    store.applyOpenSnapshot(StoreFixtures::snapshot(docs));
    EXPECT_EQ(toldDuringDelivery, 0);
    store.applyDoneSnapshot(StoreFixtures::snapshot({}));
    store.applyOpenSnapshot(StoreFixtures::snapshot(docs.mid(1)));
    EXPECT_EQ(redraws.size(), 0) << "told inside the delivery";
    settleDeliveries();
    EXPECT_EQ(redraws.size(), 1) << "three deliveries in one turn, one redraw";
    EXPECT_EQ(toldBeforeQueued, 0) << "the redraw went ahead of what the delivery queued";
    EXPECT_EQ(window.walkOrder(), QStringList{"b"}) << "the redraw sees the last delivery";

    // An input told at once in the same turn already shows the delivery.
    store.applyOpenSnapshot(StoreFixtures::snapshot(docs));
    window.setView(MainWindow::ListView::tags);
    settleDeliveries();
    EXPECT_EQ(redraws.size(), 2);
}

TEST_F(WindowState, CollapsedSectionsStayCollapsedAcrossViewsAndAbsences)
{
    Clock::set(QDateTime(QDate(2026, 3, 11), QTime(10, 0)));
    const QList<MTask> withToday = openTasks({{.id = "t", .due = day("2026-03-11"), .tags = {"eng"}},
                                              {.id = "n", .tags = {"eng"}}});
    feed(store, withToday);
    MainWindow window(&store, &ui, &actions);
    const auto today = window.sections().first();
    ASSERT_EQ(today.id, "today");
    window.toggleCollapsed(today);
    EXPECT_EQ(window.walkOrder(), QStringList{"n"});

    window.setView(MainWindow::ListView::tags);
    EXPECT_EQ(window.walkOrder(), (QStringList{"t", "n"})) << "the tag view has no Today section";
    window.setView(MainWindow::ListView::dates);
    EXPECT_EQ(window.walkOrder(), QStringList{"n"});

    // The section goes when its last task does, and comes back collapsed.
    feed(store, openTasks({{.id = "n", .tags = {"eng"}}}));
    EXPECT_EQ(outline(window.sections()), QStringList{"noDate: n"});
    feed(store, withToday);
    EXPECT_EQ(window.walkOrder(), QStringList{"n"});
    EXPECT_EQ(window.collapsed(), QSet<QString>{"today"});

    window.toggleCollapsed(today);
    EXPECT_EQ(window.walkOrder(), (QStringList{"t", "n"}));
}
