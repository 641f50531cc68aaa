// The stores' read side fed with deliveries, their derived lists and their
// sample data; no database involved.
#include "DateISO.h"
#include "DraftStore.h"
#include "MessageStore.h"
#include "OKRStore.h"
#include "OrgStore.h"
#include "StoreFixtures.h"
#include "TaskStore.h"
#include "RecordLists.h"

#include <Clock.h>
#include <UserDefaults.h>

#include <QCoro/QCoroTask>
#include <QMap>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using docdb::Array;
using docdb::Map;
using docdb::Timestamp;
using namespace StoreFixtures;

namespace {

docdb::DocumentSnapshot task(const QString &id, double order, Map extra = {})
{
    extra.insert("text", "Task " + id);
    extra.insert("order", order);
    return doc(id, extra);
}

// Pins the shared Clock to 2026-03-11 15:30 before each test, so every list that depends on the
// day reads 2026-03-11 as today, whatever the real date.
class PinnedClock : public ::testing::Test
{
protected:
    // A Wednesday afternoon.
    void SetUp() override { Clock::set(QDateTime(QDate(2026, 3, 11), QTime(15, 30))); }
    // Restores the real clock after each test, which also undoes any Clock::set made inside a test
    // body.
    void TearDown() override { Clock::reset(); }
};

} // namespace

using TaskStoreReads = PinnedClock;

// The open list is sorted by "order", and equal orders keep their delivered order. A document
// without a usable "text" never enters the list.
TEST_F(TaskStoreReads, OpenTasksSortStablyAndSkipUntitledDocuments)
{
    TaskStore store;
    QSignalSpy loaded(&store, &TaskStore::loadedChanged);
    // Trace: y has order 1 and comes first. x and z both have order 5, so they keep the order they
    // were delivered in, x then z. "bad" has no text and is left out.
    store.applyOpenSnapshot(snapshot({task("x", 5), task("y", 1), doc("bad", {{"order", 0}}), task("z", 5)}));
    EXPECT_EQ(idsOf(store.open()), (QStringList{"y", "x", "z"}));
    EXPECT_TRUE(store.loaded());
    // loadedChanged fires once, on the first successful delivery.
    EXPECT_EQ(loaded.count(), 1);

    TaskStore onlyBad;
    // A "text" that is a number rather than a string counts as no title. The list ends up empty,
    // yet a successful delivery still marks the store loaded.
    onlyBad.applyOpenSnapshot(snapshot({doc("bad", {{"text", 3}})}));
    EXPECT_TRUE(onlyBad.open().isEmpty());
    EXPECT_TRUE(onlyBad.loaded());
}

// A failed delivery replaces neither list. lastError keeps the message of the latest failure, even
// across a later successful delivery.
TEST_F(TaskStoreReads, AFailedDeliveryKeepsTheListsAndALaterOneKeepsTheError)
{
    TaskStore store;
    store.applyOpenSnapshot(snapshot({task("a", 1)}));
    store.applyDoneSnapshot(snapshot({task("d2", 0), task("d1", 9)}));
    // These two failures come after both lists were filled, so the lists stay as they were. The
    // error text is that of the later failure, "done denied".
    store.applyOpenSnapshot(failure("open denied"));
    store.applyDoneSnapshot(failure("done denied"));
    EXPECT_EQ(idsOf(store.open()), QStringList{"a"});
    EXPECT_EQ(idsOf(store.recentlyDone()), (QStringList{"d2", "d1"})); // the query's order, no sort
    EXPECT_TRUE(store.loaded());
    EXPECT_EQ(store.lastError(), QStringLiteral("done denied"));

    // A successful open delivery replaces the open list but does not clear lastError.
    store.applyOpenSnapshot(snapshot({task("b", 1)}));
    EXPECT_EQ(idsOf(store.open()), QStringList{"b"});
    EXPECT_EQ(store.lastError(), QStringLiteral("done denied"));

    // A first delivery that fails leaves the store unloaded.
    TaskStore fresh;
    fresh.applyOpenSnapshot(failure("nope"));
    // Only a successful delivery sets loaded.
    EXPECT_FALSE(fresh.loaded());
}

// Overdue, today and doneToday are worked out from Clock each time they are read, not when a
// delivery arrives.
TEST_F(TaskStoreReads, DerivedListsUseTheCurrentDay)
{
    // Start of the pinned day in milliseconds. A doneAt equal to it counts as done today. One
    // millisecond less falls on the day before.
    const qint64 midnight = QDateTime(QDate(2026, 3, 11), QTime(0, 0)).toMSecsSinceEpoch();
    TaskStore store;
    store.applyOpenSnapshot(snapshot({
        task("late", 1, {{"dueDate", "2026-03-10"}, {"todayDate", "2026-03-11"}}),
        task("due", 2, {{"dueDate", "2026-03-11"}}),
        task("picked", 3, {{"todayDate", "2026-03-11"}}),
        task("later", 4, {{"dueDate", "2026-04-11"}}),
        task("old", 5, {{"dueDate", "2026-01-01"}}),
    }));
    store.applyDoneSnapshot(snapshot({
        task("midnight", 0, {{"done", true}, {"doneAt", midnight}}),
        task("yesterday", 0, {{"done", true}, {"doneAt", midnight - 1}}),
        task("never", 0, {{"done", true}}),
    }));
    // late is due 03-10 and counts as overdue even though it is also picked for today. old, due
    // 01-01, is overdue too. Both are listed in order 1, then 5.
    EXPECT_EQ(idsOf(store.overdue()), (QStringList{"late", "old"}));
    // due is due on 03-11 and picked is picked for 03-11, so both are listed for today. later, due
    // 04-11, is in neither list, and late does not show here.
    EXPECT_EQ(idsOf(store.today()), (QStringList{"due", "picked"}));
    // never has no doneAt at all, so it is not counted as done today.
    EXPECT_EQ(idsOf(store.doneToday()), QStringList{"midnight"});

    // Past midnight the same lists answer for the new day.
    Clock::set(QDateTime(QDate(2026, 3, 12), QTime(0, 0, 1)));
    // With the clock on 03-12, due (03-11) is now overdue. picked's todayDate is no longer today,
    // and it has no due date, so it drops out of both lists.
    EXPECT_EQ(idsOf(store.overdue()), (QStringList{"late", "due", "old"}));
    EXPECT_EQ(idsOf(store.today()), QStringList{});
    EXPECT_TRUE(store.doneToday().isEmpty());
}

// overdueCount and todayCount must always equal the sizes of overdue() and today(), across
// deliveries, a day change, a stop and the sample data.
TEST_F(TaskStoreReads, CountsFollowTheOpenListAndTheDay)
{
    TaskStore store;
    // Checks that the counts match the lists. The label says which stage failed.
    const auto expectCountsOfLists = [&](const char *when) {
        EXPECT_EQ(store.overdueCount(), store.overdue().size()) << when;
        EXPECT_EQ(store.todayCount(), store.today().size()) << when;
    };
    store.applyOpenSnapshot(snapshot({
        task("late", 1, {{"dueDate", "2026-03-10"}}),
        task("due", 2, {{"dueDate", "2026-03-11"}}),
        task("picked", 3, {{"todayDate", "2026-03-11"}}),
        task("tomorrow", 4, {{"dueDate", "2026-03-12"}}),
    }));
    // Trace: only late is overdue. due and picked are for today. tomorrow is in neither list.
    EXPECT_EQ(store.overdueCount(), 1);
    EXPECT_EQ(store.todayCount(), 2);
    expectCountsOfLists("first delivery");

    // late now arrives with no due date, so nothing is overdue, and only due remains for today.
    store.applyOpenSnapshot(snapshot({task("due", 2, {{"dueDate", "2026-03-11"}}), task("late", 1)}));
    EXPECT_EQ(store.overdueCount(), 0);
    EXPECT_EQ(store.todayCount(), 1);
    expectCountsOfLists("second delivery");

    // A new day with no delivery: the counts are those of the new day.
    store.applyOpenSnapshot(snapshot({
        task("due", 2, {{"dueDate", "2026-03-11"}}),
        task("picked", 3, {{"todayDate", "2026-03-11"}}),
        task("tomorrow", 4, {{"dueDate", "2026-03-12"}}),
    }));
    // The clock moves after the delivery. due (03-11) becomes the one overdue task and tomorrow
    // (03-12) the one for today, while picked drops out.
    Clock::set(QDateTime(QDate(2026, 3, 12), QTime(0, 0, 1)));
    EXPECT_EQ(store.overdueCount(), 1);
    EXPECT_EQ(store.todayCount(), 1);
    expectCountsOfLists("past midnight");

    // After stop, both counts fall to zero. The sample data gives 3 overdue and 2 for today,
    // matching the SampleTasks test.
    store.stop();
    EXPECT_EQ(store.overdueCount(), 0);
    EXPECT_EQ(store.todayCount(), 0);
    store.loadMock();
    EXPECT_EQ(store.overdueCount(), 3);
    EXPECT_EQ(store.todayCount(), 2);
}

// loadedChanged fires only when loaded flips. openChanged fires on every delivery and on every
// stop.
TEST_F(TaskStoreReads, LoadedIsAnnouncedWhenItChanges)
{
    TaskStore store;
    QSignalSpy loaded(&store, &TaskStore::loadedChanged);
    QSignalSpy open(&store, &TaskStore::openChanged);
    store.applyOpenSnapshot(snapshot({task("a", 1)}));
    store.applyOpenSnapshot(snapshot({task("a", 1), task("b", 2)}));
    store.applyOpenSnapshot(snapshot({task("a", 1), task("b", 2)}));
    // Three successful deliveries give one loadedChanged, the false-to-true flip.
    EXPECT_EQ(loaded.count(), 1);
    // Every delivery is announced, also one equal to the last.
    EXPECT_EQ(open.count(), 3);
    // Two stops add one loadedChanged (true to false) but two openChanged, so the counts reach 2
    // and 5.
    store.stop();
    store.stop();
    EXPECT_FALSE(store.loaded());
    EXPECT_EQ(loaded.count(), 2);
    EXPECT_EQ(open.count(), 5);
}

TEST_F(TaskStoreReads, AWholeDeliveryOfTheSameDocumentsKeepsTheList)
{
    // What follows a delivery of a, b and an untitled c when the next one
    // names no changes (as when only a write's confirmation came), and
    // whether the list read before stays.
    const docdb::DocumentSnapshot untitled = doc("c", {{"order", 3}});
    // Each case is delivered with an explicitly empty change list. kept says whether the serial
    // and the list storage handed out before must stay the same.
    const struct
    {
        const char *name;
        QList<docdb::DocumentSnapshot> next;
        bool kept;
    } cases[] = {
        {"the same documents", {task("a", 1), task("b", 2), untitled}, true},
        {"the same data in maps of their own", {task("a", 1), task("b", 2), doc("c", {{"order", 3}})}, true},
        {"one text changed", {task("a", 1), doc("b", {{"text", "B"}, {"order", 2}}), untitled}, false},
        {"the untitled one gone", {task("a", 1), task("b", 2)}, false},
        {"one more", {task("a", 1), task("b", 2), untitled, task("d", 4)}, false},
        {"a path named twice for one gone", {task("a", 1), task("a", 1), untitled}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TaskStore store;
        store.applyOpenSnapshot(snapshot({task("a", 1), task("b", 2), untitled}));
        // openSerial and the list's storage pointer are both captured, to tell a kept list from a
        // rebuilt one.
        const quint64 serial = store.openSerial();
        const TaskList before = store.open();
        QSignalSpy announced(&store, &TaskStore::openChanged);
        // An explicitly empty change list names no changes, so the store has to decide from the
        // documents alone.
        store.applyOpenSnapshot(snapshot(c.next, QList<docdb::DocumentChange>{}));
        // The delivery is announced once whether or not the list was kept.
        EXPECT_EQ(announced.count(), 1);
        EXPECT_EQ(store.openSerial() == serial, c.kept);
        // Comparing constData checks that the same shared storage is handed out again, not just an
        // equal list.
        EXPECT_EQ(store.open().constData() == before.constData(), c.kept);

        // A fresh store reading the same documents gives the reference list the outcome is
        // compared to.
        TaskStore whole;
        whole.applyOpenSnapshot(snapshot(c.next));
        EXPECT_EQ(idsOf(store.open()), idsOf(whole.open()));
        EXPECT_EQ(store.open(), whole.open());
    }
    // A failed delivery in between: the next one is read whole.
    TaskStore store;
    store.applyOpenSnapshot(snapshot({task("a", 1)}));
    // Follows the comment above: the failure in between means this same-content delivery must
    // still produce a new serial.
    store.applyOpenSnapshot(failure("down"));
    const quint64 serial = store.openSerial();
    store.applyOpenSnapshot(snapshot({task("a", 1)}, QList<docdb::DocumentChange>{}));
    EXPECT_NE(store.openSerial(), serial);
}

TEST_F(TaskStoreReads, RedeliveredDocumentsKeepTheirRecordsAndChangedOnesAreReadAgain)
{
    // A step without an id gets one made up when its document is read.
    const Map steps{{"subtasks", Array{Map{{"text", "first step"}}}}};
    TaskStore store;
    store.applyOpenSnapshot(snapshot({task("a", 1, steps), task("b", 2)}));
    store.applyDoneSnapshot(snapshot({task("d2", 0, steps), task("d1", 9)}));
    // Both generated step ids are captured, so later deliveries can show whether a record was
    // reused or read again.
    const QString openStep = store.open()[0].subtasks.value(0).id;
    const QString doneStep = store.recentlyDone()[0].subtasks.value(0).id;
    ASSERT_FALSE(openStep.isEmpty());

    // a again with equal data in a map of its own; b changed; c new.
    store.applyOpenSnapshot(snapshot({task("a", 1, steps), task("b", 2, {{"priority", "high"}}), task("c", 0)}));
    // Trace: c has order 0, so it goes ahead of a (1) and b (2).
    EXPECT_EQ(idsOf(store.open()), (QStringList{"c", "a", "b"}));
    // a's data is equal to before, so its record, and with it the made-up step id, survives.
    EXPECT_EQ(store.open()[1].subtasks.value(0).id, openStep);
    EXPECT_EQ(store.open()[2].priority, QStringLiteral("high"));
    store.applyOpenSnapshot(snapshot({task("a", 1, steps), doc("b", {{"text", "B again"}, {"order", 2}})}));
    EXPECT_EQ(idsOf(store.open()), (QStringList{"a", "b"}));
    EXPECT_EQ(store.open()[1].text, "B again");
    // b is read again from data that has no priority, so the priority it had a moment ago is gone.
    EXPECT_FALSE(store.open()[1].priority);
    // A document that loses its title leaves the list; one that gains it returns.
    store.applyOpenSnapshot(snapshot({task("a", 1, steps), doc("b", {{"order", 2}})}));
    EXPECT_EQ(idsOf(store.open()), QStringList{"a"});
    store.applyOpenSnapshot(snapshot({task("a", 1, steps), doc("b", {{"text", "B"}, {"order", 2}})}));
    EXPECT_EQ(idsOf(store.open()), (QStringList{"a", "b"}));

    // The done list takes the query's order: d1 now comes first. d2 keeps its earlier step id.
    store.applyDoneSnapshot(snapshot({task("d1", 9), task("d2", 0, steps)}));
    EXPECT_EQ(idsOf(store.recentlyDone()), (QStringList{"d1", "d2"}));
    EXPECT_EQ(store.recentlyDone()[1].subtasks.value(0).id, doneStep);

    // After a stop nothing is kept: the same documents are read afresh.
    store.stop();
    store.applyOpenSnapshot(snapshot({task("a", 1, steps)}));
    EXPECT_EQ(idsOf(store.open()), QStringList{"a"});
    // stop drops every kept record, so a's step gets a new generated id.
    EXPECT_NE(store.open()[0].subtasks.value(0).id, openStep);
}

namespace {

// Returns the caller's extras with "text" and "order" added. The map is taken by value, so the
// caller's copy is untouched.
Map titled(const QString &text, double order, Map extra = {})
{
    extra.insert("text", text);
    extra.insert("order", order);
    return extra;
}

// Everything a reader of a task sees, the fields equality leaves out included.
QStringList described(const TaskList &tasks)
{
    // One line per task, with the due and today dates shown as "-" when absent and the tags joined
    // by commas.
    QStringList lines;
    for (const MTask &task : tasks)
        lines.append(QStringLiteral("%1 %2 %3 %4 %5 [%6]")
                         .arg(task.id, task.text)
                         .arg(task.order)
                         .arg(task.dueDate.value_or("-"), task.todayDate.value_or("-"), task.tags.join(',')));
    return lines;
}

} // namespace

// Each case is applied as a patch to a store holding first, and the result must match a fresh
// store reading the same delivery whole.
TEST_F(TaskStoreReads, ADeliveryAppliedAsItsChangesGivesTheListOfAWholeRead)
{
    // The starting list: e is untitled and stays off the list, c is due today, d is overdue and f
    // is picked for today.
    const QList<docdb::DocumentSnapshot> first{
        doc("a", titled("Alpha", 1)),
        doc("b", titled("Beta", 2, {{"tags", Array{"x"}}})),
        doc("c", titled("Gamma", 3, {{"dueDate", "2026-03-11"}})),
        doc("d", titled("Delta", 4, {{"dueDate", "2026-03-10"}, {"tags", Array{"x", "y"}}})),
        doc("e", {{"order", 5}}), // untitled
        doc("f", titled("Phi", 6, {{"todayDate", "2026-03-11"}})),
    };
    struct Case
    {
        const char *name;
        QList<Edit> edits;
        bool patched; // applied as its changes, not read whole
        // When set, the delivery's change list is cleared, so the store must read it whole.
        bool noChanges = false;
    };
    const Case cases[] = {
        {"added", {{"g", titled("New", 2.5)}}, true},
        {"added first and last", {{"g", titled("Head", -1)}, {"h", titled("Tail", 99)}}, true},
        {"removed", {{"b", std::nullopt}}, true},
        {"removed untitled", {{"e", std::nullopt}}, true},
        {"text modified", {{"a", titled("Alpha renamed", 1)}}, true},
        {"order changed", {{"a", titled("Alpha", 3.5)}}, true},
        {"due day moves it to another bucket", {{"c", titled("Gamma", 3, {{"dueDate", "2026-03-01"}})}}, true},
        {"picked for today", {{"a", titled("Alpha", 1, {{"todayDate", "2026-03-11"}})}}, true},
        {"tags changed", {{"d", titled("Delta", 4, {{"dueDate", "2026-03-10"}, {"tags", Array{"y"}}})}}, true},
        {"becomes untitled", {{"c", Map{{"order", 3}, {"dueDate", "2026-03-11"}}}}, true},
        {"untitled gains a title", {{"e", titled("Epsilon", 5)}}, true},
        {"same data again", {{"b", titled("Beta", 2, {{"tags", Array{"x"}}})}}, true},
        {"several at once",
         {{"a", std::nullopt}, {"b", titled("Beta", 7)}, {"g", titled("New", 0)}, {"d", Map{{"order", 4}}},
          {"e", titled("Epsilon", 4.5)}},
         true},
        // Equal orders stand in delivered order, which only a whole read knows.
        {"added with an order already held", {{"g", titled("Twin", 2)}}, false},
        {"two arrivals with one order", {{"g", titled("One", 10)}, {"h", titled("Two", 10)}}, false},
        {"renamed onto an order already held", {{"a", titled("Alpha renamed", 2)}}, false},
        {"changes absent", {{"a", titled("Alpha renamed", 1)}}, false, true},
    };
    // For each case, the openDelta must exist exactly when the case is marked as patched, and the
    // lists and counts must equal those of a whole read.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TaskStore patched;
        patched.applyOpenSnapshot(snapshot(first));
        const TaskList before = patched.open();
        // next is first with the case's edits applied. An Edit with no data removes its document.
        docdb::QuerySnapshot next = delivered(first, c.edits);
        if (c.noChanges)
            next.changes.clear();
        QSignalSpy announced(&patched, &TaskStore::openChanged);
        patched.applyOpenSnapshot(next);
        EXPECT_EQ(announced.count(), 1);

        TaskStore whole;
        whole.applyOpenSnapshot(next);
        EXPECT_EQ(described(patched.open()), described(whole.open()));
        // described also compares fields that == leaves out, so both comparisons are needed.
        EXPECT_EQ(patched.open(), whole.open());
        EXPECT_EQ(patched.overdueCount(), whole.overdueCount());
        EXPECT_EQ(patched.todayCount(), whole.todayCount());
        ASSERT_EQ(patched.openDelta().has_value(), c.patched);
        if (!c.patched)
            continue;

        // The delta names what entered, changed in and left the list.
        QSet<QString> beforeIds, afterIds, changed;
        for (const MTask &task : before)
            beforeIds.insert(task.id);
        for (const MTask &task : patched.open()) {
            afterIds.insert(task.id);
            const auto old = std::find_if(before.cbegin(), before.cend(),
                                          [&task](const MTask &held) { return held.id == task.id; });
            // order is compared apart from ==, so a task that only moved still counts as changed.
            if (old != before.cend() && (!(*old == task) || old->order != task.order))
                changed.insert(task.id);
        }
        const TaskStore::OpenDelta &delta = *patched.openDelta();
        // For "removed untitled", e was never in the list, so added, removed and changed all come
        // out empty.
        EXPECT_EQ(delta.added, afterIds - beforeIds);
        EXPECT_EQ(delta.removed, beforeIds - afterIds);
        EXPECT_EQ(delta.changed, changed);

        // The places the delta gives lead from the list before to this one.
        for (qsizetype at : delta.left)
            EXPECT_TRUE(delta.changed.contains(before.at(at).id) || delta.removed.contains(before.at(at).id));
        for (qsizetype at : delta.came)
            EXPECT_TRUE(delta.changed.contains(patched.open().at(at).id) || delta.added.contains(patched.open().at(at).id));
        // Each changed task is counted once in left and once in came, so each count is the changed
        // count plus the removed or added count.
        EXPECT_EQ(delta.left.size(), delta.changed.size() + delta.removed.size());
        EXPECT_EQ(delta.came.size(), delta.changed.size() + delta.added.size());

        // The next deliveries build on the patched records and list.
        const QList<Edit> later[] = {
            {{"f", titled("Phi later", 0.5)}},
            {{"f", titled("Phi again", 0.5)}, {"k", titled("Kappa", 8)}},
            {{"k", std::nullopt}, {"b", titled("Beta last", 20)}},
        };
        // documents follows the latest delivery, so each later edit applies on top of the one
        // before.
        QList<docdb::DocumentSnapshot> documents = next.documents;
        for (const QList<Edit> &edits : later) {
            const docdb::QuerySnapshot again = delivered(documents, edits);
            patched.applyOpenSnapshot(again);
            TaskStore wholeAgain;
            wholeAgain.applyOpenSnapshot(again);
            EXPECT_TRUE(patched.openDelta().has_value());
            EXPECT_EQ(described(patched.open()), described(wholeAgain.open()));
            EXPECT_EQ(patched.overdueCount(), wholeAgain.overdueCount());
            EXPECT_EQ(patched.todayCount(), wholeAgain.todayCount());
            documents = again.documents;
        }
    }
}

// A list a reader has taken must read the same after any number of later patches.
TEST_F(TaskStoreReads, PatchesLeaveTheListsReadersKeepAsTheyWere)
{
    QList<docdb::DocumentSnapshot> documents{doc("a", titled("Alpha", 1)), doc("b", titled("Beta", 2)),
                                             doc("c", titled("Gamma", 3))};
    TaskStore store;
    store.applyOpenSnapshot(snapshot(documents));
    // Each delivery's list is kept by a reader while the next ones arrive.
    QList<TaskList> kept{store.open()};
    QList<QStringList> seen{described(store.open())};
    const QList<Edit> deliveries[] = {
        {{"b", titled("Beta renamed", 2)}},
        {{"a", titled("Alpha moved", 4)}},
        {{"d", titled("Delta", 0)}, {"c", std::nullopt}},
        {{"b", titled("Beta again", 2)}},
        {{"d", titled("Delta again", 0)}},
    };
    for (const QList<Edit> &edits : deliveries) {
        const docdb::QuerySnapshot next = delivered(documents, edits);
        store.applyOpenSnapshot(next);
        ASSERT_TRUE(store.openDelta());
        TaskStore whole;
        whole.applyOpenSnapshot(next);
        EXPECT_EQ(described(store.open()), described(whole.open()));
        // Every third list is let go, so later patches can work in it.
        if (kept.size() % 3 == 2) {
            kept.removeFirst();
            seen.removeFirst();
        }
        kept.append(store.open());
        seen.append(described(store.open()));
        for (qsizetype i = 0; i < kept.size(); ++i)
            EXPECT_EQ(described(kept[i]), seen[i]) << "list " << i << " a reader keeps";
        documents = next.documents;
    }
}

// Every list the store hands out shares the tasks it keeps: a task that did
// not change is one record in the list before and the list after, however
// the delivery was applied. A task that changed is a record of its own, and
// a list a reader holds reads, field by field, as it did when handed out.
TEST_F(TaskStoreReads, ListsShareTheTasksTheyKeepAndReadersSeeNoChangeInTheirs)
{
    // Like described, plus todayCount and the number of subtasks.
    const auto full = [](const TaskList &tasks) {
        QStringList lines;
        for (const MTask &task : tasks)
            lines.append(QStringLiteral("%1 %2 %3 %4 %5 [%6] %7 %8")
                             .arg(task.id, task.text)
                             .arg(task.order)
                             .arg(task.dueDate.value_or("-"), task.todayDate.value_or("-"), task.tags.join(','))
                             .arg(task.todayCount)
                             .arg(task.subtasks.size()));
        return lines;
    };
    QList<docdb::DocumentSnapshot> documents{
        doc("a", titled("Alpha", 1, {{"tags", Array{"x"}}})),
        doc("b", titled("Beta", 2, {{"dueDate", "2026-03-10"}})),
        doc("c", titled("Gamma", 3, {{"dueDate", "2026-03-11"}, {"todayCount", 1}})),
        doc("d", titled("Delta", 4)),
    };
    struct Case
    {
        const char *name;
        QList<Edit> edits;
        // Also follows the comment above: reused records must keep their addresses across these
        // cases.
        bool dropChanges = false; // read whole: the changes are not named
    };
    // One after another on one store, each list held by a reader until the
    // end, so the spare list is sometimes free and sometimes held.
    const Case cases[] = {
        {"renamed in place", {{"b", titled("Beta renamed", 2, {{"dueDate", "2026-03-11"}})}}},
        {"renamed again, the spare list behind", {{"b", titled("Beta again", 2, {{"dueDate", "2026-03-02"}, {"tags", Array{"y"}}})}}},
        {"moved and tagged", {{"a", titled("Alpha moved", 5, {{"tags", Array{"z"}}})}}},
        {"one came, one went", {{"e", titled("Epsilon", 0.5)}, {"d", std::nullopt}}},
        {"read whole with one changed", {{"c", titled("Gamma whole", 3, {{"dueDate", "2026-03-11"}, {"todayCount", 2}})}}, true},
        {"changed after a whole read", {{"e", titled("Epsilon 2", 0.5)}}},
    };
    TaskStore store;
    store.applyOpenSnapshot(snapshot(documents));
    QList<TaskList> held{store.open()};
    QList<QStringList> seen{full(store.open())};
    // Each list stays in held to the end, so no handed-out list is ever released.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const TaskList before = store.open();
        docdb::QuerySnapshot next = delivered(documents, c.edits);
        if (c.dropChanges)
            next.changes.clear();
        store.applyOpenSnapshot(next);
        // A delta exists unless the change list was dropped.
        EXPECT_EQ(store.openDelta().has_value(), !c.dropChanges);
        TaskStore whole;
        whole.applyOpenSnapshot(next);
        EXPECT_EQ(full(store.open()), full(whole.open()));

        QSet<QString> edited;
        for (const Edit &edit : c.edits)
            edited.insert(edit.id);
        // A task not edited in this case must be the same record, at the same address, in the list
        // before and the list after. An edited one must be a new record. This holds in the
        // whole-read case too.
        for (const MTask &task : store.open()) {
            const auto old = std::find_if(before.cbegin(), before.cend(), [&](const MTask &t) { return t.id == task.id; });
            if (old == before.cend())
                continue;
            if (edited.contains(task.id))
                EXPECT_NE(&*old, &task) << qPrintable(task.id) << " changed in the record a reader holds";
            else
                EXPECT_EQ(&*old, &task) << qPrintable(task.id) << " kept, yet copied";
        }
        held.append(store.open());
        seen.append(full(store.open()));
        for (qsizetype i = 0; i < held.size(); ++i)
            EXPECT_EQ(full(held[i]), seen[i]) << "list " << i << " a reader holds";
        documents = next.documents;
    }
    // The day's lists share them too.
    QSet<const MTask *> open;
    // Records in the open list, by address.
    for (const MTask &task : store.open())
        open.insert(&task);
    const TaskList overdue = store.overdue();
    const TaskList today = store.today();
    // Final state: b is due 03-02, so overdue. c is due 03-11, so today. a and e have no dates.
    EXPECT_EQ(idsOf(overdue + today), (QStringList{"b", "c"}));
    // The day's lists point at the same records as the open list.
    for (const MTask &task : overdue + today)
        EXPECT_TRUE(open.contains(&task)) << qPrintable(task.id);
}

TEST_F(TaskStoreReads, ChangesThatDoNotFitTheLastDeliveryAreReadWhole)
{
    const QList<docdb::DocumentSnapshot> first{doc("a", titled("Alpha", 1)), doc("b", titled("Beta", 2))};
    // Applies next on top of first, then expects no delta and the same list as a fresh whole read.
    const auto expectWholeRead = [&first](const char *name, docdb::QuerySnapshot next) {
        SCOPED_TRACE(name);
        TaskStore patched;
        patched.applyOpenSnapshot(snapshot(first));
        patched.applyOpenSnapshot(next);
        TaskStore whole;
        whole.applyOpenSnapshot(next);
        EXPECT_FALSE(patched.openDelta());
        EXPECT_EQ(described(patched.open()), described(whole.open()));
    };
    // A document named as added that is already held, and one named as
    // modified that is not.
    docdb::QuerySnapshot again = delivered(first, {{"a", titled("Alpha again", 1)}});
    // a is already held, yet its change is relabelled Added.
    again.changes.first().type = docdb::DocumentChange::Type::Added;
    expectWholeRead("added again", again);
    docdb::QuerySnapshot unknown = delivered(first, {{"c", titled("Gamma", 3)}});
    // c was never held, yet it is labelled Modified.
    unknown.changes.first().type = docdb::DocumentChange::Type::Modified;
    expectWholeRead("unknown modified", unknown);
    // A document gone without a change naming it.
    docdb::QuerySnapshot silent = delivered(first, {{"a", titled("Alpha renamed", 1)}});
    // b disappears from the documents while the change list still names only a.
    silent.documents.removeLast();
    expectWholeRead("document gone silently", silent);

    // After a failed delivery the next one is read whole, as after a stop.
    TaskStore store;
    store.applyOpenSnapshot(snapshot(first));
    store.applyOpenSnapshot(failure("denied"));
    // Same change as the silent case, but without the mismatch. Because a failure came in between,
    // it is still read whole, and a's new text shows up.
    store.applyOpenSnapshot(delivered(first, {{"a", titled("Alpha renamed", 1)}}));
    EXPECT_FALSE(store.openDelta());
    EXPECT_EQ(store.open().value(0).text, "Alpha renamed");
}

TEST_F(TaskStoreReads, ManyOrFewChangesInOneDeliveryGiveTheListOfAWholeRead)
{
    // 240 tasks ten apart in order, a third of them overdue and a third due today.
    constexpr int held = 240;
    // Ids are zero-padded to at least three digits: 7 gives "t007", 1120 gives "t1120".
    const auto id = [](int n) { return QStringLiteral("t%1").arg(n, 3, 10, QLatin1Char('0')); };
    // n % 3 picks the bucket: 0 is overdue (03-10), 1 is due today (03-11), 2 is due later
    // (04-01).
    const auto due = [](int n) { return Map{{"dueDate", n % 3 == 0 ? "2026-03-10" : n % 3 == 1 ? "2026-03-11" : "2026-04-01"}}; };
    // Makes an Edit for task n at the given order. Without a text it gets "Task tNNN", the title
    // of the first delivery.
    const auto at = [&](int n, double order, const QString &text = {}) {
        return Edit{id(n), titled(text.isEmpty() ? "Task " + id(n) : text, order, due(n))};
    };
    QList<docdb::DocumentSnapshot> first;
    for (int n = 0; n < held; ++n)
        first.append(doc(id(n), *at(n, 10 * (n + 1)).data));
    // The edits of every n in [from, to) stepping by step, each made by edit(n).
    const auto each = [](int from, int to, int step, const std::function<Edit(int)> &edit) {
        QList<Edit> edits;
        for (int n = from; n < to; n += step)
            edits.append(edit(n));
        return edits;
    };
    // Inserts a new task just after task n. For n = 120, t1120 gets order 1215, between t120
    // (1210) and t121 (1220).
    const auto added = [&](int n) { return at(1000 + n, 10 * (n + 1) + 5); };
    const auto removed = [&](int n) { return Edit{id(n), std::nullopt}; };
    // A new text at the same order, so the task stays in place.
    const auto renamed = [&](int n) { return at(n, 10 * (n + 1), "Renamed " + id(n)); };
    // Reverses the order: n = 0 gets 2403, after t239 (2400), and n = 3 gets 2373.
    const auto reversed = [&](int n) { return at(n, 10 * (held - n) + 3); };
    struct Case
    {
        const char *name;
        QList<Edit> edits;
        bool patched;
    };
    const Case cases[] = {
        {"one added at the head", {at(1000, 1)}, true},
        {"one added in the middle", {added(120)}, true},
        {"one added at the tail", {at(1000, 99999)}, true},
        {"one removed at the head", {removed(0)}, true},
        {"one removed at the tail", {removed(held - 1)}, true},
        {"one renamed", {renamed(7)}, true},
        {"one moved from the head to the tail", {at(0, 99999)}, true},
        {"one moved from the tail to the head", {at(held - 1, 1)}, true},
        {"one moved a step", {at(50, 10 * 52 + 5)}, true},
        {"many added between the held ones", each(0, held, 2, added), true},
        {"many removed", each(0, held, 2, removed), true},
        {"a block removed", each(60, 180, 1, removed), true},
        {"many renamed in place", each(0, held, 3, renamed), true},
        {"many moved", each(0, held, 3, reversed), true},
        {"many of each at once",
         each(0, 30, 1, added) + each(30, 60, 1, removed) + each(60, 90, 1, reversed) + each(90, 120, 1, renamed),
         true},
        {"most of the list renamed", each(0, 200, 1, renamed), false},
    };
    // What follows each case, on the list it left.
    const QList<Edit> later{at(2000, 0.5), removed(119), at(121, 99998), renamed(130)};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TaskStore patched;
        patched.applyOpenSnapshot(snapshot(first));
        // A reader keeps each list while the next deliveries arrive.
        const TaskList before = patched.open();
        const QStringList beforeSeen = described(before);
        QList<docdb::DocumentSnapshot> documents = first;
        // Three deliveries in a row: the case's edits, then later, then the case's first three
        // edits again, each on the documents left by the one before.
        for (const QList<Edit> &edits : {c.edits, later, c.edits.mid(0, 3)}) {
            const docdb::QuerySnapshot next = delivered(documents, edits);
            patched.applyOpenSnapshot(next);
            TaskStore whole;
            whole.applyOpenSnapshot(next);
            EXPECT_EQ(described(patched.open()), described(whole.open()));
            EXPECT_EQ(patched.overdueCount(), whole.overdueCount());
            EXPECT_EQ(patched.todayCount(), whole.todayCount());
            EXPECT_EQ(idsOf(patched.overdue()), idsOf(whole.overdue()));
            EXPECT_EQ(idsOf(patched.today()), idsOf(whole.today()));
            documents = next.documents;
        }
        // The list taken before the first delivery must still read as it did.
        EXPECT_EQ(described(before), beforeSeen);

        // Only the first delivery of each case decides whether a delta is expected, so it is
        // checked on a store of its own.
        TaskStore once;
        once.applyOpenSnapshot(snapshot(first));
        once.applyOpenSnapshot(delivered(first, c.edits));
        EXPECT_EQ(once.openDelta().has_value(), c.patched);
    }
}

TEST_F(TaskStoreReads, SampleTasks)
{
    TaskStore store;
    store.loadMock();
    // The sample open tasks are listed by order, with recentlyDone holding the two finished
    // samples.
    EXPECT_EQ(idsOf(store.open()), (QStringList{"a1", "a2", "a3", "b1", "b2", "c1", "d1", "d2", "e1"}));
    EXPECT_EQ(idsOf(store.recentlyDone()), (QStringList{"z1", "z2"}));
    EXPECT_TRUE(store.loaded());
    EXPECT_FALSE(store.orgId());
    EXPECT_EQ(idsOf(store.overdue()), (QStringList{"a1", "a2", "a3"}));
    EXPECT_EQ(idsOf(store.today()), (QStringList{"b1", "b2"}));
    EXPECT_EQ(idsOf(store.doneToday()), (QStringList{"z1", "z2"}));

    // Index 3 in the sample's open order is b1.
    const MTask &b1 = store.open()[3];
    EXPECT_EQ(b1.text, "Write the top-20 help articles");
    EXPECT_EQ(b1.dueDate, QStringLiteral("2026-03-11"));
    EXPECT_EQ(b1.tags, (QStringList{"support", "docs"}));
    EXPECT_EQ(b1.priority, QStringLiteral("high"));
    EXPECT_EQ(b1.link, (MTask::Link{"o1", "k1", std::nullopt, "kr3.2 · Tune fallbacks for unanswered chats"}));
    EXPECT_EQ(b1.subtasks, (QList<MTask::Subtask>{{"s0", "Step 0", true}, {"s1", "Step 1", false}, {"s2", "Step 2", false}}));
    EXPECT_EQ(store.open()[0].dueDate, QStringLiteral("2026-03-06"));
    EXPECT_EQ(store.open()[4].todayDate, QStringLiteral("2026-03-11"));
    EXPECT_FALSE(store.open()[8].dueDate);
    for (const MTask &task : store.open() + store.recentlyDone()) {
        EXPECT_EQ(task.ownerId, "mock-uid");
        // Every sample task lies in the first quarter of 2026 and has an order within plus or
        // minus 999.
        EXPECT_EQ((DateISO::Quarter{int(task.year), int(task.quarter)}), (DateISO::Quarter{2026, 1}));
        EXPECT_GE(task.order, -999);
        EXPECT_LE(task.order, 999);
    }
    // The first sample done task finished 7,200,000 ms, two hours, before the pinned clock.
    EXPECT_EQ(store.recentlyDone()[0].doneAt, Clock::nowMillis() - 7200000);

}

// Mock mode has no org to write to: the member's changes go to the sample
// tasks in memory, as the listeners would show them, until the store stops.
TEST_F(TaskStoreReads, SampleTasksTakeTheMembersChangesInMemory)
{
    TaskStore store;
    store.loadMock();
    // Looks in both lists and returns a copy of the task, or nullopt once it is gone.
    const auto find = [&store](const QString &id) -> std::optional<MTask> {
        for (const MTask &task : store.open() + store.recentlyDone()) {
            if (task.id == id)
                return task;
        }
        return std::nullopt;
    };

    // add returns the new id. The tag "#Ops" comes back normalized as "ops", and the task is
    // appended at the end of the open list.
    const std::optional<QString> added = QCoro::waitFor(store.add({.text = "Call the bank", .tags = {"#Ops"}}));
    ASSERT_TRUE(added);
    ASSERT_EQ(store.open().size(), 10);
    EXPECT_EQ(store.open().last().id, *added);
    EXPECT_EQ(store.open().last().text, "Call the bank");
    EXPECT_EQ(store.open().last().tags, QStringList{"ops"});
    EXPECT_EQ(store.open().last().ownerId, "mock-uid");
    EXPECT_NE(QCoro::waitFor(store.add({.text = "Call again"})), added) << "each added task has its own id";

    // A step typed into the sheet, a finished task and a rescheduled one.
    Array steps{Map{{"id", "n1"}, {"text", "Ring twice"}, {"done", false}}};
    // An update with "subtasks" replaces the steps, and the given step id is kept.
    QCoro::waitFor(store.update(*find(*added), {{"subtasks", steps}}));
    EXPECT_EQ(find(*added)->subtasks, (QList<MTask::Subtask>{{"n1", "Ring twice", false}}));
    // complete moves a1 to the head of recentlyDone, stamped with the pinned time, so it is no
    // longer overdue.
    QCoro::waitFor(store.complete(*find("a1")));
    EXPECT_EQ(store.recentlyDone().first().id, "a1") << "the newest finished comes first";
    EXPECT_EQ(store.recentlyDone().first().doneAt, Clock::nowMillis());
    EXPECT_EQ(idsOf(store.overdue()), (QStringList{"a2", "a3"}));
    // A reschedule sets the new due date and adds one to rescheduleCount.
    QCoro::waitFor(store.reschedule(*find("a2"), "2026-03-20"));
    EXPECT_EQ(find("a2")->dueDate, QStringLiteral("2026-03-20"));
    EXPECT_EQ(find("a2")->rescheduleCount, 1);
    QCoro::waitFor(store.update(*find("b1"), {{"priority", nullptr}}));
    EXPECT_FALSE(find("b1")->priority) << "a null clears the field";

    QCoro::waitFor(store.remove(*find("b2")));
    EXPECT_FALSE(find("b2"));
    // c1 copied under an unknown id: updating it neither adds nor changes any task.
    MTask gone = *find("c1");
    gone.id = "gone";
    QCoro::waitFor(store.update(gone, {{"text", "x"}}));
    EXPECT_FALSE(find("gone")) << "an update names no new task";
    EXPECT_FALSE(store.lastError());

    // Stopped (the sample member signed out), nothing is kept or written.
    store.stop();
    // Once stopped, add yields no id and the lists stay empty.
    EXPECT_FALSE(QCoro::waitFor(store.add({.text = "x"})));
    EXPECT_TRUE(store.open().isEmpty());
}

TEST(TaskTags, Normalize)
{
    // Trim, strip leading '#' characters, lowercase, drop empties and drop repeats. " #Eng" and
    // "eng" both give "eng", and "##Ops " and "Ops" both give "ops".
    EXPECT_EQ(TaskStore::normalizeTags({" #Eng", "eng", "", "##Ops ", "Ops"}), (QStringList{"eng", "ops"}));
    // The '#' is stripped after trimming, so the space behind it stays.
    EXPECT_EQ(TaskStore::normalizeTags({"# eng"}), QStringList{" eng"});
    // Tabs and no-break spaces are trimmed, line breaks are not.
    EXPECT_EQ(TaskStore::normalizeTags({"\tÉTÉ\u00a0", "\u2003#", "a\n"}), (QStringList{"été", "a\n"}));
    QSet<QString> seen{"eng"};
    // Tags already in seen are left out, and each new tag is added to seen. "Data" and "data" give
    // "data" once, and "ENG" is skipped.
    EXPECT_EQ(TaskStore::normalizeTags({"ENG", "Data", "data"}, seen), QStringList{"data"});
    EXPECT_TRUE(seen.contains("data"));
}

TEST(MessageStoreReads, NewestFirstWithUndatedOnTop)
{
    MessageStore store;
    // A seconds-based Timestamp offset by whole hours.
    const auto at = [](int hour) { return Timestamp{1773000000 + hour * 3600, 0}; };
    store.applySnapshot(snapshot({doc("ten", {{"createdAt", at(10)}}), doc("eleven", {{"createdAt", at(11)}}),
                                  doc("undated", {}), doc("closed", {{"status", "done"}}),
                                  doc("eleven2", {{"createdAt", at(11)}})}));
    // The undated message comes first, then newest first. eleven and eleven2 tie and keep their
    // delivered order. closed, with status "done", is left out.
    EXPECT_EQ(idsOf(store.messages()), (QStringList{"undated", "eleven", "eleven2", "ten"}));
}

// A notification is made only for messages that arrive as Added changes after the first successful
// snapshot, and only for ones still open.
TEST(MessageStoreReads, AnnouncesOnlyArrivalsAfterTheFirstSnapshot)
{
    RecordingNotifier notifier;
    MessageStore store;
    // A failed first delivery does not count as the first snapshot.
    store.applySnapshot(failure("offline"));
    const QList<docdb::DocumentSnapshot> three{doc("a", {}), doc("b", {}), doc("c", {})};
    store.applySnapshot(snapshot(three));
    EXPECT_EQ(store.messages().size(), 3);
    // The first successful snapshot sets what is known, so it announces nothing.
    EXPECT_TRUE(notifier.notified.isEmpty());

    const auto d = doc("d", {{"title", "new"}});
    const auto closed = doc("e", {{"status", "done"}});
    const auto bChanged = doc("b", {{"body", "edited"}});
    store.applySnapshot(snapshot({doc("a", {}), bChanged, doc("c", {}), d},
                                 QList<docdb::DocumentChange>{{docdb::DocumentChange::Type::Modified, bChanged},
                                                              {docdb::DocumentChange::Type::Added, d},
                                                              {docdb::DocumentChange::Type::Added, closed}}));
    // b is only Modified. e is Added but already done, so only d is announced.
    EXPECT_EQ(notifier.notified, QStringList{"d"});

    store.applySnapshot(failure("denied"));
    EXPECT_EQ(store.messages().size(), 4);
    // A failure keeps the messages and records the error, but it does not make the next delivery
    // count as a first one.
    EXPECT_EQ(store.lastError(), QStringLiteral("denied"));
    const auto f = doc("f", {});
    // f arrives after the failure and is still announced.
    store.applySnapshot(snapshot({f}, QList<docdb::DocumentChange>{{docdb::DocumentChange::Type::Added, f}}));
    EXPECT_EQ(notifier.notified, (QStringList{"d", "f"}));
}

TEST(MessageStoreReads, MarkingAProposalAdded)
{
    // The pinned millisecond becomes the proposal's addedAt.
    Clock::set(QDateTime::fromMSecsSinceEpoch(1773000000123));
    auto proposalOf = [](const Map &entry) { return *AgentMessage::Proposal::fromEntry(entry); };
    const Map byId{{"id", "p1"}, {"text", "Do it"}, {"extra", 1}};
    const auto p1 = proposalOf(byId);
    // The matching entry keeps its own fields, including "extra", and gains addedTaskId and
    // addedAt.
    EXPECT_EQ(MessageStore::markProposalAdded(byId, p1, "t9"),
              (Map{{"id", "p1"}, {"text", "Do it"}, {"extra", 1}, {"addedTaskId", "t9"}, {"addedAt", qint64(1773000000123)}}));
    // The last has no id and a text that is p1's id: another proposal still.
    const Map others[] = {{{"id", "p2"}, {"text", "Do it"}}, {{"id", 1}, {"text", "Other"}}, {{"text", "Other"}},
                          {{"id", "p1 "}, {"text", "p1"}}, {{"text", "p1"}}};
    // None of these match p1: another id, a numeric id, no id with another text, an id with a
    // trailing space, and no id with a text equal to p1's id. Each comes back unchanged.
    for (const Map &entry : others)
        EXPECT_EQ(MessageStore::markProposalAdded(entry, p1, "t9"), entry);
    // Without an id of its own a proposal goes by its text, and is marked;
    // an entry whose own id is that text is another proposal.
    const Map noId{{"text", "Own scoring"}};
    const Map marked = MessageStore::markProposalAdded(noId, proposalOf(noId), "t9");
    EXPECT_EQ(marked.value("addedTaskId"), docdb::Value("t9"));
    const Map namedLikeIt{{"id", "Own scoring"}, {"text", "Else"}};
    EXPECT_EQ(MessageStore::markProposalAdded(namedLikeIt, proposalOf(noId), "t9"), namedLikeIt);
    // Once its only proposal is marked added, the message has no pending proposals.
    AgentMessage message = *AgentMessage::fromDocument("m", {{"tasks", Array{marked}}});
    EXPECT_TRUE(message.pendingProposals().isEmpty());
    // This test sets the clock itself, with no fixture to undo it, so it resets the clock here.
    Clock::reset();
}

TEST(MessageStoreReads, SampleMessageTakesTheAnswersInMemory)
{
    Clock::set(QDateTime(QDate(2026, 3, 11), QTime(9, 0)));
    MessageStore store;
    store.loadMock();
    ASSERT_EQ(store.messages().size(), 1);
    const AgentMessage &m = store.messages().first();
    EXPECT_EQ(m.id, "m1");
    EXPECT_EQ(m.from, "brain");
    EXPECT_EQ(m.kind, "question");
    EXPECT_EQ(m.title, "Two things from last night's sweep");
    // The sample's age is worked out against the pinned 09:00.
    EXPECT_EQ(m.ageText(Clock::now()), QStringLiteral("25m ago"));
    ASSERT_EQ(m.tasks.size(), 2);
    EXPECT_EQ(m.tasks[0], (AgentMessage::Proposal{"t1", "Own the trial scoring for this week", "", std::nullopt,
                                                  {"growth"}, std::nullopt, std::nullopt, true, std::nullopt, true}));
    EXPECT_EQ(m.tasks[1].dueDate, QStringLiteral("2026-03-12"));
    EXPECT_EQ(m.tasks[1].addedTaskId, QStringLiteral("a9"));
    // tasks[1] already carries addedTaskId "a9", so only tasks[0] is pending.
    EXPECT_EQ(m.pendingProposals().size(), 1);

    // The answers change the sample message in memory: a proposal made into
    // a task, a reply, then done, when it leaves the open messages.
    QSignalSpy busy(&store, &MessageStore::busyIdsChanged);
    const AgentMessage original = m;
    Array entries;
    for (const Map &entry : original.tasksRaw)
        entries.append(MessageStore::markProposalAdded(entry, original.tasks[0], "sample-1"));
    QCoro::waitFor(store.update(original, {{"tasks", entries}}));
    ASSERT_EQ(store.messages().size(), 1);
    EXPECT_EQ(store.messages().first().tasks[0].addedTaskId, QStringLiteral("sample-1"));
    EXPECT_TRUE(store.messages().first().pendingProposals().isEmpty());
    // The reply text is stored trimmed.
    QCoro::waitFor(store.reply(store.messages().first(), "  on it "));
    ASSERT_EQ(store.messages().size(), 1);
    EXPECT_EQ(store.messages().first().reply->text, "on it");
    // Resolving as "done" removes the message from the open list.
    QCoro::waitFor(store.resolve(store.messages().first(), "done"));
    EXPECT_TRUE(store.messages().isEmpty());
    EXPECT_EQ(busy.count(), 0);
    EXPECT_FALSE(store.lastError());
    Clock::reset();
}

// Check-ins are keyed by krId, and a later document for the same key replaces the earlier one.
TEST(OKRStoreReads, CheckinsByKeyResultTheLaterWins)
{
    OKRStore store;
    store.applyCheckinSnapshot(snapshot({
        doc("x1", {{"krId", "k1"}, {"confidence", "green"}, {"teamId", "a"}}),
        doc("x2", {{"krId", "k2"}, {"confidence", "Red"}}),
        doc("x3", {{"krId", "k1"}, {"confidence", "red"}, {"teamId", "b"}}),
    }));
    // Only k1 remains: x3 replaced x1, and x2's rating "Red" does not enter.
    ASSERT_EQ(store.checkins().keys(), QStringList{"k1"});
    EXPECT_EQ(store.checkins().value("k1").confidence, "red");

    // A failure keeps the check-ins and records the error. An empty successful snapshot clears
    // them.
    store.applyCheckinSnapshot(failure("denied"));
    EXPECT_EQ(store.checkins().size(), 1);
    EXPECT_EQ(store.lastError(), QStringLiteral("denied"));
    store.applyCheckinSnapshot(snapshot({}));
    EXPECT_TRUE(store.checkins().isEmpty());
}

// Sorted by objective, then title, with ties kept in input order.
TEST(OKRStoreReads, KeyResultOrderIsPlainTextOrder)
{
    const auto kr = [](const char *id, const char *objective, const char *title) {
        return KeyResult{id, "o", objective, title, "", std::nullopt};
    };
    QList<KeyResult> list{kr("1", "alpha", "b"), kr("2", "Beta", "z"), kr("3", "", "y"), kr("4", "alpha", "a"),
                          kr("5", "Beta", "Z"), kr("6", "alpha", "a"), kr("7", "e\u0301", "x"), kr("8", "\u00e9", "w"),
                          kr("9", "\U0001F600", "v"), kr("10", "\uFF21", "u")};
    OKRStore::sortKeyResults(list);
    // Capitals before small letters; composed and decomposed é are one text;
    // an emoji outside the BMP sorts after a full-width letter inside it.
    EXPECT_EQ(idsOf(list), (QStringList{"3", "5", "2", "4", "6", "1", "8", "7", "10", "9"}));
}

TEST(OKRStoreReads, SampleDataIsTheSampleMembers)
{
    OKRStore store;
    store.loadMock();
    ASSERT_EQ(store.keyResults().size(), 3);
    EXPECT_EQ(store.keyResults()[0], (KeyResult{"k1", "o1", "Grow enterprise clients from 9 to 20",
                                                "Run a win-back on expired trials", "growth", "mock-uid"}));
    EXPECT_EQ(store.keyResults()[1].title, "Cut the setup wizard from 6 steps to 3");
    EXPECT_EQ(store.keyResults()[2].title, "Draft articles for the top 20 questions");
    // The third sample key result has no owner.
    EXPECT_FALSE(store.keyResults()[2].ownerId);
    EXPECT_EQ(store.checkins().value("k2"), (Checkin{"k2", "amber", "Design review slipped a week.", std::nullopt}));
    EXPECT_TRUE(store.loaded());
    // The check-in card picks the member's own key results by this id.
    EXPECT_EQ(store.uid(), store.keyResults()[0].ownerId);
    // No org: a check-in changes the sample's ratings in memory.
    QCoro::waitFor(store.checkIn(store.keyResults()[0], "green", "  fine "));
    QCoro::waitFor(store.checkIn(store.keyResults()[1], "green", "back on track"));
    // An unknown rating is ignored: no check-in for k3, and no error.
    QCoro::waitFor(store.checkIn(store.keyResults()[2], "purple", "no such rating"));
    EXPECT_FALSE(store.lastError());
    EXPECT_EQ(store.checkins().keys(), (QStringList{"k1", "k2"}));
    // The note is stored trimmed and the check-in is made as the sample member.
    EXPECT_EQ(store.checkins().value("k1"), (Checkin{"k1", "green", "fine", "mock-uid"}));
    EXPECT_EQ(store.checkins().value("k2").note, "back on track");
    store.stop();
    // After stop, a check-in leaves nothing behind.
    QCoro::waitFor(store.checkIn(KeyResult{"k1", "o1", "", "", "", std::nullopt}, "red", "late"));
    EXPECT_TRUE(store.checkins().isEmpty()) << "stopped, the sample is gone";
}

TEST(OrgStoreReads, SelectionIsRememberedAndPersisted)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("defaults.json");
    // Defaults live in a file in a temporary directory, which keeps the test away from the real
    // settings.
    UserDefaults::useFile(file);
    UserDefaults::shared().setString(OrgStore::defaultsKey, "b2");
    OrgStore store;
    // The id saved in the defaults is read when the store is built. No org matches it until a list
    // is given.
    EXPECT_EQ(store.selectedOrgId(), QStringLiteral("b2"));
    EXPECT_FALSE(store.selectedOrg());

    store.setOrgs({{"a1", "A", std::nullopt}, {"b2", "B", "b.io"}});
    EXPECT_EQ(store.selectedOrg(), (Org{"b2", "B", "b.io"}));
    // The overload looks only in the list it is handed, and that list has no b2.
    EXPECT_FALSE(store.selectedOrg({{"a1", "A", std::nullopt}}));

    QSignalSpy changed(&store, &OrgStore::selectedOrgIdChanged);
    store.setSelectedOrgId(QStringLiteral("a1"));
    EXPECT_EQ(changed.count(), 1);
    // A fresh reader of the file sees the new id, so the change was written to disk.
    EXPECT_EQ(UserDefaults(file).stringValue(OrgStore::defaultsKey), QStringLiteral("a1"));
    store.setSelectedOrgId(std::nullopt);
    // Clearing the selection removes the key from the file.
    EXPECT_FALSE(UserDefaults(file).stringValue(OrgStore::defaultsKey));
    EXPECT_FALSE(store.selectedOrg());
}

TEST(OrgStoreReads, SortByNameIsPlainTextOrder)
{
    QList<Org> orgs{{"1", "beta", {}}, {"2", "alpha", {}}, {"3", "Alpha", {}}, {"4", "o7", {}}, {"5", "alpha", {}}};
    OrgStore::sortByName(orgs);
    // Capitals come before small letters, so "Alpha" leads. The two "alpha" keep their input
    // order, and "o7" follows "beta".
    EXPECT_EQ(idsOf(orgs), (QStringList{"3", "2", "5", "1", "4"}));
}

TEST(DraftStoreReads, SampleDraftIsToday)
{
    Clock::set(QDateTime(QDate(2026, 3, 11), QTime(9, 0)));
    DraftStore store;
    store.loadMock();
    ASSERT_TRUE(store.standup());
    // The sample draft is dated by the clock's current day.
    EXPECT_EQ(store.standup()->forDate, "2026-03-11");
    EXPECT_EQ(store.standup()->kind, "standup");
    EXPECT_TRUE(store.standup()->markdown.contains(QStringLiteral(" \u2014 clear those first")));
    // clear drops the standup draft.
    store.clear();
    EXPECT_FALSE(store.standup());
    // Resets the clock this test set, since no fixture does it.
    Clock::reset();
}
