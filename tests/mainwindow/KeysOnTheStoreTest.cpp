// The keyboard commands wired to a real TaskStore over the database emulator:
// each write lands in the task's document, and the selection has moved before
// the store's listener brings the change back.
#include "StoreEmulator.h"

#include "MainWindow.h"
#include "TaskStore.h"
#include "TaskStoreActions.h"
#include "UIState.h"

#include <gtest/gtest.h>

namespace {

// Collection prefix that each test document id is appended to, e.g. tasksPath + "t1".
const QString tasksPath = QStringLiteral("orgs/org1/personalTasks/");

// Builds an open task document owned by u1 for 2026 quarter 1, with "order" setting its place;
// dueDate is written only when a due day is given, so t3 has none.
docdb::Map taskData(const QString &text, double order, std::optional<QString> due)
{
    docdb::Map data{{"ownerId", "u1"}, {"text", text}, {"year", 2026}, {"quarter", 1}, {"done", false},
                    {"order", order}};
    if (due)
        data.insert(QStringLiteral("dueDate"), *due);
    return data;
}

using KeysOnTheStore = StoreEmulator;

TEST_F(KeysOnTheStore, SpaceTodayDeleteAndReopenReachTheDatabase)
{
    put(tasksPath + "t1", taskData("Ship the deck", 1, QStringLiteral("2026-03-11")));
    put(tasksPath + "t2", taskData("Book the room", 2, QStringLiteral("2026-03-11")));
    put(tasksPath + "t3", taskData("Read the doc", 3, std::nullopt));
    TaskStore store;
    TaskStoreActions actions(&store);
    UIState ui;
    MainWindow window(&store, &ui, &actions);
    store.start(QStringLiteral("org1"), QStringLiteral("u1"));
    // The listener must first deliver all three open tasks; on a timeout the store's last error,
    // if any, is printed.
    ASSERT_TRUE(waitUntil([&] { return store.open().size() == 3; })) << store.lastError().value_or("").toStdString();

    window.setSelectedId(QStringLiteral("t1"));
    ASSERT_TRUE(window.handleKey(Key::space));
    EXPECT_EQ(window.selectedId(), "t2");
    // Still three open tasks right after the key, so the selection moved without waiting for the
    // store.
    EXPECT_EQ(store.open().size(), 3) << "the selection moved before the listener brought the change";
    // Only later does t1 leave the open list for recentlyDone.
    ASSERT_TRUE(waitUntil([&] { return store.open().size() == 2 && store.recentlyDone().size() == 1; }));
    EXPECT_TRUE(waitUntil([&] { return read(tasksPath + "t1").data.value("done") == docdb::Value(true); }));

    // Today acts on t2, the selection that space left behind, and selecting it does not move the
    // selection.
    ASSERT_TRUE(window.handleKey(Key::today));
    EXPECT_TRUE(waitUntil([&] {
        return read(tasksPath + "t2").data.value("todayDate") == docdb::Value(QStringLiteral("2026-03-11"));
    }));
    EXPECT_EQ(window.selectedId(), "t2");

    // Remove deletes t2's document, and the selection passes on to t3.
    ASSERT_TRUE(window.handleKey(Key::remove));
    EXPECT_EQ(window.selectedId(), "t3");
    EXPECT_TRUE(waitUntil([&] { return !read(tasksPath + "t2").exists; }));

    // t1 is the only completed task, so down selects it and space reopens it, setting done back to
    // false and clearing doneAt.
    window.setView(MainWindow::ListView::completed);
    ASSERT_TRUE(window.handleKey(Key::down));
    EXPECT_EQ(window.selectedId(), "t1");
    ASSERT_TRUE(window.handleKey(Key::space));
    EXPECT_TRUE(waitUntil([&] {
        const docdb::Map data = read(tasksPath + "t1").data;
        return data.value("done") == docdb::Value(false) && data.value("doneAt").isNull();
    }));
    EXPECT_TRUE(waitUntil([&] { return store.open().size() == 2; }));
    EXPECT_EQ(window.selectedId(), "t1") << "a reopened task stays selected";
}

} // namespace
