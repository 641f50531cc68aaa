// The task store against the database emulator: its two live queries and
// every write, read back from the database.
#include "KilledCompletion.h"
#include "StoreEmulator.h"

#include "DateISO.h"
#include "TaskStore.h"
#include "RecordLists.h"

#include <local/Persistence.h>

#include <QProcess>

using docdb::Array;
using docdb::Map;
using docdb::Value;

namespace {

// Every store in these tests starts on this org. tasksPath is that org's personal task collection,
// with a trailing slash so an id can be appended.
const QString org = QStringLiteral("org1");
const QString tasksPath = QStringLiteral("orgs/org1/personalTasks/");

// Builds a minimal task for year 2026, quarter 1, with text Task. Fields in extra replace or add
// to these, so a test can override any of them, as lastQuarter does with year and quarter.
Map taskData(const QString &owner, bool done, Map extra = {})
{
    return withFields({{"ownerId", owner}, {"text", "Task"}, {"year", 2026}, {"quarter", 1}, {"done", done}}, extra);
}

// Reads the task straight from the database, not from the store, so update and toggle calls get
// the record as stored at that moment. A document that fromDocument rejects becomes a default
// MTask.
MTask taskAt(const QString &id)
{
    const docdb::DocumentSnapshot snapshot = StoreEmulator::read(tasksPath + id);
    return MTask::fromDocument(id, snapshot.data).value_or(MTask{});
}

} // namespace

using TaskStoreEmulator = StoreEmulator;

TEST_F(TaskStoreEmulator, ListensToTheQuartersOpenTasksAndTheFortyTwoDayWindow)
{
    // Midnight on 2026-01-28, which is 42 days before 2026-03-11, the day the add test expects as
    // today. Done tasks from this moment on belong in the recently done list.
    const qint64 windowStart = QDateTime(QDate(2026, 1, 28), QTime(0, 0)).toMSecsSinceEpoch();
    // late and early differ only in order, so the open list must sort by order ascending: early
    // (10) before late (20).
    put(tasksPath + "late", taskData("u1", false, {{"order", 20.0}}));
    put(tasksPath + "early", taskData("u1", false, {{"order", 10.0}}));
    // theirs, lastQuarter, untitled and the org2 task must each stay out of the open list: wrong
    // owner, wrong quarter, a text that is a number, and another org.
    put(tasksPath + "theirs", taskData("u2", false));
    put(tasksPath + "lastQuarter", taskData("u1", false, {{"year", 2025}, {"quarter", 4}}));
    put(tasksPath + "untitled", taskData("u1", false, {{"text", 5}}));
    // The done tasks test the window's edge. A doneAt equal to windowStart is in and one
    // millisecond earlier is out. newest comes before atStart, so the done list runs newest first.
    put(tasksPath + "atStart", taskData("u1", true, {{"doneAt", windowStart}}));
    put(tasksPath + "beforeStart", taskData("u1", true, {{"doneAt", windowStart - 1}}));
    put(tasksPath + "newest", taskData("u1", true, {{"doneAt", windowStart + 5000}}));
    put("orgs/org2/personalTasks/elsewhere", taskData("u1", false));

    TaskStore store;
    store.start(org, "u1");
    EXPECT_EQ(store.orgId(), org);
    // The two lists come from separate live queries that may arrive at different times, so the
    // wait checks loaded and also the done list's size. The failure message shows any error the
    // store recorded.
    ASSERT_TRUE(waitUntil([&] { return store.loaded() && store.recentlyDone().size() == 2; }))
        << store.lastError().value_or("no error").toStdString();
    EXPECT_EQ(idsOf(store.open()), (QStringList{"early", "late"}));
    EXPECT_EQ(idsOf(store.recentlyDone()), (QStringList{"newest", "atStart"}));

    // A change comes back through the listener; the window does not move.
    putElsewhere(tasksPath + "fresh", taskData("u1", false, {{"order", 1.0}}));
    // fresh has order 1.0, lower than early's 10, so it heads the list. It is written without the
    // store, so only the listener can deliver it.
    ASSERT_TRUE(waitUntil([&] { return store.open().size() == 3; }));
    EXPECT_EQ(store.open().first().id, "fresh");

    // stop must clear the org, uid, lists and loaded flag and detach the listeners. The write
    // after it, given a turn of the event loop, must not reach the emptied list.
    store.stop();
    EXPECT_FALSE(store.orgId());
    EXPECT_FALSE(store.uid());
    EXPECT_TRUE(store.open().isEmpty());
    EXPECT_FALSE(store.loaded());
    putElsewhere(tasksPath + "afterStop", taskData("u1", false));
    QCoreApplication::processEvents();
    EXPECT_TRUE(store.open().isEmpty());
}

// add fills every field the caller left out with a default, so the written document has exactly
// these twenty keys and no others. They are listed alphabetically, as keys() returns them.
TEST_F(TaskStoreEmulator, AddWritesExactlyTheTwentyFields)
{
    TaskStore store;
    store.start(org, "u1");
    const auto id = await(store.add({.text = "Ship the deck",
                                     .tags = {" #Eng", "eng", "Ops"},
                                     .dueDate = std::nullopt,
                                     .onToday = true,
                                     .link = MTask::Link{std::nullopt, std::nullopt, std::nullopt, "KR label"},
                                     .repeat = "weekly",
                                     .description = "why",
                                     .steps = Array{Map{{"id", "s0"}, {"text", "One"}, {"done", false}}},
                                     .priority = "high",
                                     .effort = std::nullopt,
                                     .linkVerdict = Map{{"verdict", "keep"}}}));
    ASSERT_TRUE(id) << store.lastError().value_or("").toStdString();
    const docdb::DocumentSnapshot written = read(tasksPath + *id);
    ASSERT_TRUE(written.exists);
    const Map &data = written.data;
    EXPECT_EQ(data.keys(), (QStringList{"createdAt", "createdBy", "description", "done", "dueDate", "effort", "link",
                                        "linkVerdict", "order", "ownerId", "priority", "quarter", "repeat",
                                        "rescheduleCount", "subtasks", "tags", "text", "todayCount", "todayDate",
                                        "year"}));
    // Both ownerId and createdBy come from the uid given to start.
    EXPECT_EQ(data["ownerId"], Value("u1"));
    EXPECT_EQ(data["createdBy"], Value("u1"));
    EXPECT_EQ(data["year"], Value(2026));
    EXPECT_EQ(data["quarter"], Value(1));
    EXPECT_EQ(data["text"], Value("Ship the deck"));
    EXPECT_EQ(data["done"], Value(false));
    EXPECT_EQ(data["dueDate"], Value(nullptr));
    // Only the label was set on the link, so the stored map holds just that key and the null ids
    // are left out.
    EXPECT_EQ(data["link"], Value(Map{{"label", "KR label"}}));
    EXPECT_EQ(data["description"], Value("why"));
    // The tags " #Eng", "eng" and "Ops" come back as eng and ops: trimmed, stripped of the leading
    // #, lowercased, with the duplicate eng dropped.
    EXPECT_EQ(data["tags"], Value(Array{"eng", "ops"}));
    EXPECT_EQ(data["subtasks"], Value(Array{Map{{"id", "s0"}, {"text", "One"}, {"done", false}}}));
    // onToday puts the task on today's list, so todayDate is the clock's day and todayCount starts
    // at 1 rather than 0.
    EXPECT_EQ(data["todayDate"], Value("2026-03-11"));
    EXPECT_EQ(data["repeat"], Value("weekly"));
    EXPECT_EQ(data["priority"], Value("high"));
    EXPECT_EQ(data["effort"], Value(nullptr));
    EXPECT_EQ(data["rescheduleCount"], Value(0));
    EXPECT_EQ(data["todayCount"], Value(1));
    EXPECT_EQ(data["linkVerdict"], Value(Map{{"verdict", "keep"}}));
    // order is the current time in milliseconds, stored as a double, so a new task sorts after
    // older tasks with lower order values.
    EXPECT_EQ(data["order"], Value(double(Clock::nowMillis())));
    // The server's own time, not a time of ours.
    ASSERT_TRUE(data["createdAt"].isTimestamp());
    // The lower bound only shows that a real stamp was filled in.
    EXPECT_GT(data["createdAt"].toTimestamp().seconds, 1700000000);

    MTask withSteps;
    withSteps.subtasks = {{"a", "Step", true}};
    // MTask::subtasksData turns the subtask records into the array of id, text and done maps that
    // add stores unchanged.
    const auto plain = await(store.add({.text = "Plain", .dueDate = "2026-03-20", .steps = MTask::subtasksData(withSteps)}));
    ASSERT_TRUE(plain);
    const Map plainData = read(tasksPath + *plain).data;
    // Without onToday, todayDate is null and todayCount is 0. A missing link and linkVerdict are
    // stored as null, not left out.
    EXPECT_EQ(plainData["todayDate"], Value(nullptr));
    EXPECT_EQ(plainData["todayCount"], Value(0));
    EXPECT_EQ(plainData["dueDate"], Value("2026-03-20"));
    EXPECT_EQ(plainData["link"], Value(nullptr));
    EXPECT_EQ(plainData["linkVerdict"], Value(nullptr));
    EXPECT_EQ(plainData["subtasks"], Value(Array{Map{{"id", "a"}, {"text", "Step"}, {"done", true}}}));
}

// update compares the changes with the record passed in, not with the stored document, to decide
// which counters to raise.
TEST_F(TaskStoreEmulator, UpdateDerivesItsCountersFromTheTaskAsSeen)
{
    put(tasksPath + "t", taskData("u1", false, {{"dueDate", "2026-03-10"}, {"rescheduleCount", 2},
                                                {"todayDate", "2026-03-10"}, {"todayCount", 4}}));
    TaskStore store;
    store.start(org, "u1");
    const MTask seen = taskAt("t");

    // Against seen, the due date moves later (03-10 to 03-12), so rescheduleCount goes from 2 to
    // 3. The today date changes (03-10 to 03-11), so todayCount goes from 4 to 5. Marking done
    // with no doneAt stamps the current time.
    await(store.update(seen, {{"dueDate", "2026-03-12"}, {"todayDate", "2026-03-11"}, {"done", true}}));
    Map data = read(tasksPath + "t").data;
    EXPECT_EQ(data["rescheduleCount"], Value(3));
    EXPECT_EQ(data["todayCount"], Value(5));
    EXPECT_EQ(data["doneAt"], Value(Clock::nowMillis()));

    // The same record again: counters from it, not from the document.
    MTask finished = seen;
    finished.doneAt = 1234;
    // Measured against seen again, the due date moves earlier and the today date is the same one.
    // So neither counter rises and the document keeps 3 and 5, and the record's own doneAt of 1234
    // is kept instead of a new stamp.
    await(store.update(finished, {{"dueDate", "2026-03-09"}, {"todayDate", "2026-03-10"}, {"done", true}}));
    data = read(tasksPath + "t").data;
    EXPECT_EQ(data["rescheduleCount"], Value(3));
    EXPECT_EQ(data["todayCount"], Value(5));
    EXPECT_EQ(data["doneAt"], Value(1234));

    // Reopening clears doneAt. Clearing the due date is not a reschedule, so the count stays at 3.
    await(store.update(seen, {{"done", false}, {"dueDate", nullptr}, {"description", "note"}}));
    data = read(tasksPath + "t").data;
    EXPECT_EQ(data["doneAt"], Value(nullptr));
    EXPECT_EQ(data["dueDate"], Value(nullptr));
    EXPECT_EQ(data["description"], Value("note"));
    EXPECT_EQ(data["rescheduleCount"], Value(3));

    // A write the database refuses: the task is gone.
    MTask gone = seen;
    // An update of a document that does not exist fails and records a new lastError. It must not
    // create the document.
    gone.id = "missing";
    const auto before = store.lastError();
    await(store.update(gone, {{"done", true}}));
    EXPECT_TRUE(store.lastError());
    EXPECT_NE(store.lastError(), before);
    EXPECT_FALSE(read(tasksPath + "missing").exists);
}

TEST_F(TaskStoreEmulator, TodayRescheduleAndDelete)
{
    // The task starts with todayCount 1 and no rescheduleCount, which counts as 0 when reschedule
    // later raises it to 1.
    put(tasksPath + "t", taskData("u1", false, {{"dueDate", "2026-03-10"}, {"todayCount", 1}}));
    TaskStore store;
    store.start(org, "u1");

    // Each toggle reads the task afresh. The first puts it on today and raises the count to 2; the
    // second only clears todayDate.
    await(store.toggleToday(taskAt("t")));
    Map data = read(tasksPath + "t").data;
    EXPECT_EQ(data["todayDate"], Value("2026-03-11"));
    EXPECT_EQ(data["todayCount"], Value(2));
    await(store.toggleToday(taskAt("t")));
    data = read(tasksPath + "t").data;
    EXPECT_EQ(data["todayDate"], Value(nullptr));
    EXPECT_EQ(data["todayCount"], Value(2));

    await(store.toggleToday(taskAt("t")));
    // Rescheduling later (03-10 to 03-14) raises rescheduleCount to 1 and takes the task off
    // today, clearing the todayDate the toggle just set. Rescheduling earlier (03-14 to 03-08)
    // leaves the count alone.
    await(store.reschedule(taskAt("t"), "2026-03-14"));
    data = read(tasksPath + "t").data;
    EXPECT_EQ(data["dueDate"], Value("2026-03-14"));
    EXPECT_EQ(data["todayDate"], Value(nullptr));
    EXPECT_EQ(data["rescheduleCount"], Value(1));
    await(store.reschedule(taskAt("t"), "2026-03-08"));
    EXPECT_EQ(read(tasksPath + "t").data["rescheduleCount"], Value(1));

    await(store.remove(taskAt("t")));
    EXPECT_FALSE(read(tasksPath + "t").exists);
}

// complete marks each task done, and for a daily or weekly repeat it adds the next occurrence. A
// repeat of none or an unknown value such as hourly adds nothing, so exactly two documents are
// new.
TEST_F(TaskStoreEmulator, CompletingARepeatingTaskAddsTheNextOne)
{
    // With the clock on 2026-03-10, the expected due dates are 03-17 for the weekly task and 03-11
    // for the daily one, each one interval past that day.
    Clock::set(QDateTime(QDate(2026, 3, 10), QTime(9, 0)));
    const Map link{{"objId", "o1"}, {"krId", "k1"}, {"label", "KR"}};
    // w is owned by u2, yet its next occurrence belongs to u1, the member the store started with.
    put(tasksPath + "w", taskData("u2", false, {{"text", "Weekly review"}, {"repeat", "weekly"},
                                                {"dueDate", "2026-03-03"}, {"tags", Array{"ops"}}, {"link", link},
                                                {"description", "d"}, {"priority", "high"}, {"effort", "deep"},
                                                {"linkVerdict", Map{{"v", 1}}}, {"todayCount", 3},
                                                {"subtasks", Array{Map{{"id", "s0"}, {"text", "A"}, {"done", true}}}}}));
    put(tasksPath + "once", taskData("u1", false, {{"repeat", "none"}}));
    put(tasksPath + "odd", taskData("u1", false, {{"repeat", "hourly"}}));
    put(tasksPath + "daily", taskData("u1", false, {{"repeat", "daily"}, {"text", "Daily"}}));

    TaskStore store;
    store.start(org, "u1");
    for (const char *id : {"w", "once", "odd", "daily"})
        await(store.complete(taskAt(QString::fromLatin1(id))));
    EXPECT_EQ(read(tasksPath + "w").data["done"], Value(true));
    EXPECT_EQ(read(tasksPath + "w").data["doneAt"], Value(Clock::nowMillis()));

    QList<docdb::DocumentSnapshot> added;
    // New documents have generated ids, so they are found as whatever is not one of the four
    // seeded tasks.
    for (const docdb::DocumentSnapshot &document : readAll("orgs/org1/personalTasks")) {
        if (!QStringList{"w", "once", "odd", "daily"}.contains(document.id))
            added.append(document);
    }
    ASSERT_EQ(added.size(), 2);
    const auto next = std::find_if(added.cbegin(), added.cend(),
                                   [](const auto &d) { return d.data["text"] == Value("Weekly review"); });
    ASSERT_NE(next, added.cend());
    const Map &data = next->data;
    EXPECT_EQ(data["dueDate"], Value("2026-03-17"));
    EXPECT_EQ(data["ownerId"], Value("u1"));
    EXPECT_EQ(data["done"], Value(false));
    EXPECT_EQ(data["tags"], Value(Array{"ops"}));
    EXPECT_EQ(data["link"], Value(link));
    EXPECT_EQ(data["repeat"], Value("weekly"));
    EXPECT_EQ(data["description"], Value("d"));
    EXPECT_EQ(data["linkVerdict"], Value(Map{{"v", 1}}));
    // The copy keeps tags, link, repeat, description, link verdict and subtasks, with every
    // subtask reset to not done. It drops priority and effort and starts off today's list with a
    // count of 0.
    EXPECT_EQ(data["subtasks"], Value(Array{Map{{"id", "s0"}, {"text", "A"}, {"done", false}}}));
    EXPECT_EQ(data["priority"], Value(nullptr));
    EXPECT_EQ(data["effort"], Value(nullptr));
    EXPECT_EQ(data["todayDate"], Value(nullptr));
    EXPECT_EQ(data["todayCount"], Value(0));
    const auto daily = std::find_if(added.cbegin(), added.cend(), [](const auto &d) { return d.data["text"] == Value("Daily"); });
    ASSERT_NE(daily, added.cend());
    EXPECT_EQ(daily->data["dueDate"], Value("2026-03-11"));
}

// The open lists the store published, each as the ids it held.
struct PublishedLists
{
    // The store is the connection's context object, so the lambda is disconnected when the store
    // is destroyed. Each openChanged appends the ids in the open list at that moment.
    explicit PublishedLists(TaskStore &store)
    {
        QObject::connect(&store, &TaskStore::openChanged, &store, [this, &store] { lists.append(idsOf(store.open())); });
    }
    // One entry per openChanged emission, in emission order.
    QList<QStringList> lists;
};

TEST_F(TaskStoreEmulator, ARepeatingTasksNextOccurrenceShowsInTheSameListAsItsDoneState)
{
    // KilledCompletion supplies one open repeating task, its member and the moment of completion.
    // The offline test below uses the same data.
    Clock::set(KilledCompletion::completedAt());
    put(tasksPath + KilledCompletion::taskId, KilledCompletion::taskData());
    TaskStore store;
    store.start(org, KilledCompletion::member);
    ASSERT_TRUE(waitUntil([&] { return store.loaded() && store.open().size() == 1; }));
    PublishedLists published(store);
    // The completion is started but not awaited, so the lists the store publishes while it runs
    // can be caught.
    QCoro::Task<void> completing = store.complete(store.open().first());
    // The open list that drops the done task already holds the next one.
    ASSERT_TRUE(waitUntil([&] { return !published.lists.isEmpty(); }));
    // The first published list must already swap the done task for its next occurrence: one id,
    // and not the completed one.
    const QStringList first = published.lists.first();
    ASSERT_EQ(first.size(), 1) << first.join(',').toStdString();
    EXPECT_NE(first.first(), KilledCompletion::taskId);
    await(std::move(completing));
    // Never a list with both or with neither.
    for (const QStringList &ids : std::as_const(published.lists))
        EXPECT_EQ(ids, first) << ids.join(',').toStdString();
    EXPECT_FALSE(store.lastError());
}

// A helper process completes the task with its queue kept in a data folder and is expected to
// crash before sending. A fresh database opened on that folder must then send the completion and
// the next occurrence exactly once.
TEST_F(TaskStoreEmulator, ACompletionMadeOfflineLandsWithItsNextOccurrenceOnceAfterAKill)
{
    put(tasksPath + KilledCompletion::taskId, KilledCompletion::taskData());
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString project = AppConfig::current().projectId;
    QProcess completer;
    completer.setProcessChannelMode(QProcess::MergedChannels);
    // The helper gets the project id and the folder, and waitForFinished allows it 60 seconds.
    // Only a CrashExit means it stopped with its writes still queued.
    completer.start(QStringLiteral(MIRVON_TASK_COMPLETER), {project, folder.path()});
    ASSERT_TRUE(completer.waitForFinished(60000)) << "the completer did not end";
    ASSERT_EQ(completer.exitStatus(), QProcess::CrashExit) << completer.readAll().toStdString();

    // The app starts again on the same folder, with the service up.
    docdb::Settings settings;
    settings.dataFolder = folder.path();
    // resetInstance after the settings change makes the next database use open on the helper's
    // folder.
    docdb::Settings::set(settings);
    docdb::Database::resetInstance();
    // Counts the queued mutation batches in the folder's persistence file, under read access. A
    // result of -1 means the file could not be opened.
    const auto pendingBatches = [&] {
        std::unique_ptr<docdb::local::Persistence> file =
            docdb::local::Persistence::open(docdb::local::Persistence::filePath(folder.path(), project, QString()));
        int count = -1;
        if (file)
            file->run(docdb::local::Persistence::Access::Read, [&] { count = int(file->mutations().all().size()); });
        return count;
    };
    // The completion and the new occurrence must be queued as a single batch, so they land
    // together or not at all.
    EXPECT_EQ(pendingBatches(), 1) << "the completion was not kept as one batch";
    TaskStore store;
    store.start(org, KilledCompletion::member);
    const auto serverTasks = [&] {
        // The tasks are read through others rather than through the store under test.
        auto tasks = others->collection("orgs").value().document(org).value().collection("personalTasks");
        const auto snapshot = await(tasks.value().get());
        return snapshot.ok() ? snapshot.value().documents : QList<docdb::DocumentSnapshot>{};
    };
    // The queue drains once the store's database sends the batch. The settings then go back to the
    // default so later tests do not use this folder.
    ASSERT_TRUE(waitUntil([&] { return pendingBatches() == 0; })) << "the completion stayed queued";
    docdb::Settings::set({});

    const QList<docdb::DocumentSnapshot> onServer = serverTasks();
    // Exactly two documents means the batch was not applied twice.
    ASSERT_EQ(onServer.size(), 2) << idsOf(onServer).join(',').toStdString();
    for (const docdb::DocumentSnapshot &task : onServer) {
        if (task.id == KilledCompletion::taskId) {
            EXPECT_EQ(task.data["done"], Value(true));
            EXPECT_EQ(task.data["doneAt"], Value(KilledCompletion::completedAt().toMSecsSinceEpoch()));
        } else {
            EXPECT_EQ(task.data["text"], Value("Weekly review"));
            EXPECT_EQ(task.data["dueDate"], Value("2026-03-17"));
            EXPECT_EQ(task.data["done"], Value(false));
            EXPECT_EQ(task.data["subtasks"], Value(Array{Map{{"id", "s0"}, {"text", "Notes"}, {"done", false}}}));
            // createdAt, queued as a server timestamp while offline, must be filled in by the time
            // the write lands.
            EXPECT_FALSE(task.data["createdAt"].isNull()) << "the server timestamp was not filled";
        }
    }
    // The store shows the server's state: the next one open, the done one finished.
    ASSERT_TRUE(waitUntil([&] { return store.open().size() == 1 && store.recentlyDone().size() == 1; }));
    EXPECT_EQ(store.recentlyDone().first().id, KilledCompletion::taskId);
    EXPECT_EQ(store.open().first().dueDate, QStringLiteral("2026-03-17"));
}

// An org id with slashes is not one path segment, so start records an error and add writes
// nothing. Nothing appears at the nested path the slashes would form or in org1's collection.
TEST_F(TaskStoreEmulator, AnInvalidOrgIdFailsIntoLastError)
{
    TaskStore store;
    store.start("org1/personalTasks/x", "u1");
    EXPECT_TRUE(store.lastError().value_or("").contains("path segment")) << store.lastError().value_or("none").toStdString();
    const auto id = await(store.add({.text = "x"}));
    EXPECT_FALSE(id);
    EXPECT_TRUE(readAll("orgs/org1/personalTasks/x/personalTasks").isEmpty());
    EXPECT_TRUE(readAll("orgs/org1/personalTasks").isEmpty());

    // A failed add gives no id and says why.
    TaskStore refused;
    refused.start(org, "u1");
    // With the token provider failing, add returns no id and lastError carries the provider's
    // message. The flag is reset before the last check.
    provider.failing = true;
    EXPECT_FALSE(await(refused.add({.text = "x"})));
    EXPECT_TRUE(refused.lastError().value_or("").contains("signed out for the test"));
    provider.failing = false;
    EXPECT_TRUE(readAll("orgs/org1/personalTasks").isEmpty());
}
