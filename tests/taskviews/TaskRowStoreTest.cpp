// Task rows wired to a real TaskStore over the database emulator: each quick
// action lands in the task's document, and the list shows what the store's
// listener brings back.
#include "StoreEmulator.h"

#include "DateISO.h"
#include "TaskCheck.h"
#include "TaskRow.h"
#include "TaskRowList.h"
#include "TaskStore.h"
#include "TaskStoreActions.h"
#include "RecordLists.h"

#include <QMenu>
#include <QTest>

namespace {

// Every test stores its tasks under this one collection, so readAll on it also counts documents
// the store itself adds.
const QString tasksPath = QStringLiteral("orgs/org1/personalTasks/");

// Builds an open task document owned by u1, the user each test passes to start, for year 2026 and
// quarter 1; extra is merged in through withFields for fields such as order, repeat or dueDate.
docdb::Map taskData(const QString &text, docdb::Map extra = {})
{
    return withFields({{"ownerId", "u1"}, {"text", text}, {"year", 2026}, {"quarter", 1}, {"done", false}}, extra);
}

// Searches a menu depth first, descending into submenus, and returns the first action whose text
// matches exactly, or nullptr when none does; callers call trigger on the result directly, so each
// searched entry must exist.
QAction *entry(QMenu *menu, const QString &text)
{
    for (QAction *a : menu->actions()) {
        if (a->text() == text)
            return a;
        if (a->menu())
            if (QAction *inner = entry(a->menu(), text))
                return inner;
    }
    return nullptr;
}

using TaskRowStore = StoreEmulator;

// Follows one row through a today mark, a reschedule, a cleared date and a completion, and checks
// both the widget and the stored document after each step.
TEST_F(TaskRowStore, QuickActionsReachTheDatabaseAndComeBackToTheSameRow)
{
    put(tasksPath + "t1", taskData("Ship the deck", {{"order", 1.0}}));
    TaskStore store;
    TaskStoreActions actions(&store);
    TaskRowList list(&actions);
    // The list learns of store changes only through this connection; without it setTasks is never
    // called and every wait below times out.
    QObject::connect(&store, &TaskStore::openChanged, &list, [&] { list.setTasks(store.open()); });
    store.start(QStringLiteral("org1"), QStringLiteral("u1"));
    // On timeout the store's last error, or an empty string when there is none, is printed to
    // explain why no row appeared.
    ASSERT_TRUE(waitUntil([&] { return list.row("t1") != nullptr; })) << store.lastError().value_or("").toStdString();
    // The list is sized and shown so that simulated mouse clicks reach real, laid-out buttons.
    list.resize(500, 200);
    list.show();
    TaskRow *row = list.row("t1");

    // Hovering raises the sun button to full opacity, so the click lands on a visible button.
    row->setHovering(true);
    QTest::mouseClick(row->sunButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return row->markedForToday(); }));
    // The same pointer after the listener's delivery shows the list updates the row in place
    // rather than replacing it, which is why the hover state survives.
    EXPECT_EQ(list.row("t1"), row);
    EXPECT_TRUE(row->hovering());
    // The listener shows a local write at once; the server has it a little later.
    EXPECT_TRUE(waitUntil([&] {
        return read(tasksPath + "t1").data.value("todayDate") == docdb::Value(QStringLiteral("2026-03-11"));
    }));

    std::unique_ptr<QMenu> menu(row->buildContextMenu());
    entry(menu.get(), QStringLiteral("Tomorrow"))->trigger();
    // Tomorrow is one day after the today mark written above; once the due date moves, the row no
    // longer counts as marked for today.
    ASSERT_TRUE(waitUntil([&] { return row->task().dueDate == QStringLiteral("2026-03-12"); }));
    EXPECT_FALSE(row->markedForToday());

    menu.reset(row->buildContextMenu());
    // Clear date must write explicit nulls rather than remove the fields: the check needs dueDate
    // present and null, and todayDate null as well.
    entry(menu.get(), QStringLiteral("Clear date"))->trigger();
    ASSERT_TRUE(waitUntil([&] { return !row->task().dueDate; }));
    EXPECT_TRUE(waitUntil([&] {
        const docdb::Map data = read(tasksPath + "t1").data;
        return data.contains("dueDate") && data.value("dueDate").isNull() && data.value("todayDate").isNull();
    }));

    // Ticking completes the task; the open list leaves out done tasks, so the row vanishes,
    // possibly before the server holds done.
    QTest::mouseClick(row->check(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return list.row("t1") == nullptr; })); // done: off the open list
    EXPECT_TRUE(waitUntil([&] { return read(tasksPath + "t1").data.value("done") == docdb::Value(true); }));
}

// A daily task clicked twice in quick succession must be completed once: the store ends with the
// original and exactly one open successor, due a day later.
TEST_F(TaskRowStore, ADoubleClickOnARepeatingTaskAddsOneNextOccurrence)
{
    put(tasksPath + "r1", taskData("Standup notes", {{"repeat", "daily"}, {"dueDate", "2026-03-11"}, {"order", 1.0}}));
    TaskStore store;
    TaskStoreActions actions(&store);
    TaskRowList list(&actions);
    QObject::connect(&store, &TaskStore::openChanged, &list, [&] { list.setTasks(store.open()); });
    store.start(QStringLiteral("org1"), QStringLiteral("u1"));
    ASSERT_TRUE(waitUntil([&] { return list.row("r1") != nullptr; }));
    list.resize(500, 200);
    list.show();
    TaskCheck *box = list.row("r1")->check();
    QTest::mouseClick(box, Qt::LeftButton);
    QTest::mouseClick(box, Qt::LeftButton);
    // One open task with a different id means the original left the open list and a successor
    // replaced it.
    ASSERT_TRUE(waitUntil([&] { return store.open().size() == 1 && store.open().first().id != "r1"; }));
    ASSERT_TRUE(waitUntil([&] { return readAll(QStringLiteral("orgs/org1/personalTasks")).size() >= 2; }));
    // Let any stray second completion land before counting.
    QTest::qWait(500);
    // Counting documents with done false catches a second successor that a doubled completion
    // would have added.
    const QList<docdb::DocumentSnapshot> docs = readAll(QStringLiteral("orgs/org1/personalTasks"));
    int open = 0;
    for (const auto &doc : docs)
        if (doc.data.value("done") == docdb::Value(false))
            ++open;
    EXPECT_EQ(docs.size(), 2);
    EXPECT_EQ(open, 1);
    EXPECT_EQ(store.open().first().dueDate, QStringLiteral("2026-03-12"));
}

// The trash button first removes the row through the listener, then the document disappears from
// the emulator.
TEST_F(TaskRowStore, TheTrashDeletesTheDocument)
{
    put(tasksPath + "t2", taskData("Old idea", {{"order", 1.0}}));
    TaskStore store;
    TaskStoreActions actions(&store);
    TaskRowList list(&actions);
    QObject::connect(&store, &TaskStore::openChanged, &list, [&] { list.setTasks(store.open()); });
    store.start(QStringLiteral("org1"), QStringLiteral("u1"));
    ASSERT_TRUE(waitUntil([&] { return list.row("t2") != nullptr; }));
    list.resize(500, 200);
    list.show();
    list.row("t2")->setHovering(true);
    QTest::mouseClick(list.row("t2")->trashButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return list.row("t2") == nullptr; }));
    EXPECT_TRUE(waitUntil([&] { return !read(tasksPath + "t2").exists; }));
}

} // namespace
