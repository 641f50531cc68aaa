// Painted task rows wired to a real TaskStore over the database emulator:
// each quick action lands in the task's document, and the list shows what
// the store's listener brings back, on the same row.
#include "StoreEmulator.h"

#include "DateISO.h"
#include "MenuEntries.h"
#include "TaskCommands.h"
#include "TaskItemModel.h"
#include "TaskItemView.h"
#include "TaskStore.h"
#include "TaskStoreActions.h"
#include "RecordLists.h"

#include <QMenu>
#include <QTest>

namespace {

// Collection under which the store finds the signed-in user's tasks; each document's path is this
// prefix plus the task's id.
const QString tasksPath = QStringLiteral("orgs/org1/personalTasks/");

// The fields an open task of owner u1 carries, merged with `extra` through withFields, so each
// test adds only what it is about, such as order, repeat or dueDate.
docdb::Map taskData(const QString &text, docdb::Map extra = {})
{
    return withFields({{"ownerId", "u1"}, {"text", text}, {"year", 2026}, {"quarter", 1}, {"done", false}}, extra);
}

// The store's open tasks in a shown painted list, made after the emulator is
// set up and gone before the database is.
class TaskItemViewStore : public StoreEmulator
{
protected:
    // The members are built in this order because each needs the one before it: the actions wrap
    // the store, and the view takes the actions. They are destroyed in reverse, so the view goes
    // before the model and store it uses.
    struct List
    {
        TaskStore store;
        TaskStoreActions actions{&store};
        TaskItemModel model;
        TaskItemView view{&actions};
    };

    void TearDown() override
    {
        list.reset();
        StoreEmulator::TearDown();
    }
    void startList()
    {
        list = std::make_unique<List>();
        list->view.setItemModel(&list->model);
        // Each openChanged delivery hands the model the store's whole open list. The model keeps
        // rows by key, which is why t1 keeps its row and hover across deliveries.
        QObject::connect(&list->store, &TaskStore::openChanged, &list->model,
                         [this] { list->model.setTasks(list->store.open()); });
        // Started only after the connection exists, so the first delivery of open tasks reaches
        // the model.
        list->store.start(QStringLiteral("org1"), QStringLiteral("u1"));
        list->view.resize(500, 300);
        list->view.show();
    }
    bool shows(const QString &id) const { return list->view.taskPainter(id) != nullptr; }
    // Dereferences the painter without a check, so callers first wait until shows(id) is true.
    const MTask &shown(const QString &id) const { return list->view.taskPainter(id)->task(); }
    // Moves over a part of a row, then clicks it.
    void click(const QString &id, QRectF TaskRowPainter::Geometry::*part)
    {
        TaskItemView &view = list->view;
        const QRect row = view.itemRect(id);
        // The part's rectangle is relative to its row and is offset by the row's top-left. For
        // example, a row at (0, 40) with a sun centred at (450, 12) is clicked at (450, 52) in the
        // viewport.
        const QPoint point = row.topLeft() + (view.taskPainter(id)->geometry(row.width()).*part).center().toPoint();
        // The pointer moves first so that the hover-only buttons (sun, trash) are drawn, since a
        // button not drawn takes no click.
        QTest::mouseMove(view.viewport(), point);
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, point);
    }

    std::unique_ptr<List> list;
};

TEST_F(TaskItemViewStore, QuickActionsReachTheDatabaseAndComeBackToTheSameRow)
{
    put(tasksPath + "t1", taskData("Ship the deck", {{"order", 1.0}}));
    startList();
    ASSERT_TRUE(waitUntil([&] { return shows("t1"); })) << list->store.lastError().value_or("").toStdString();

    click("t1", &TaskRowPainter::Geometry::sun);
    ASSERT_TRUE(waitUntil([&] { return shown("t1").todayDate == DateISO::today(); }));
    EXPECT_EQ(list->view.hoveredKey(), "t1") << "the delivery keeps the row and its hover";
    // The listener shows a local write at once; the server has it a little later.
    EXPECT_TRUE(waitUntil([&] {
        // DateISO::today() is 2026-03-11 here, so Tomorrow below gives 2026-03-12.
        return read(tasksPath + "t1").data.value("todayDate") == docdb::Value(QStringLiteral("2026-03-11"));
    }));

    std::unique_ptr<QMenu> menu(list->view.contextMenuFor("t1"));
    menuEntry(menu.get(), QStringLiteral("Tomorrow"))->trigger();
    ASSERT_TRUE(waitUntil([&] { return shown("t1").dueDate == QStringLiteral("2026-03-12"); }));
    EXPECT_FALSE(TaskCommands::markedForToday(shown("t1")));

    menu.reset(list->view.contextMenuFor("t1"));
    menuEntry(menu.get(), QStringLiteral("Clear date"))->trigger();
    ASSERT_TRUE(waitUntil([&] { return !shown("t1").dueDate; }));
    EXPECT_TRUE(waitUntil([&] {
        const docdb::Map data = read(tasksPath + "t1").data;
        // The contains check tells a field written as null apart from one never written.
        return data.contains("dueDate") && data.value("dueDate").isNull() && data.value("todayDate").isNull();
    }));

    click("t1", &TaskRowPainter::Geometry::check);
    // Completing sets done, which drops the task from the store's open list, so its painter goes.
    ASSERT_TRUE(waitUntil([&] { return !shows("t1"); })); // done: off the open list
    EXPECT_TRUE(waitUntil([&] { return read(tasksPath + "t1").data.value("done") == docdb::Value(true); }));
}

TEST_F(TaskItemViewStore, ADoubleClickOnARepeatingTaskAddsOneNextOccurrence)
{
    put(tasksPath + "r1", taskData("Standup notes", {{"repeat", "daily"}, {"dueDate", "2026-03-11"}, {"order", 1.0}}));
    startList();
    ASSERT_TRUE(waitUntil([&] { return shows("r1"); }));
    // The second click comes while the first completion is in flight, so the view completes the
    // repeating task only once.
    click("r1", &TaskRowPainter::Geometry::check);
    click("r1", &TaskRowPainter::Geometry::check);
    // The single open task is the next occurrence, made under a new id.
    ASSERT_TRUE(waitUntil([&] { return list->store.open().size() == 1 && list->store.open().first().id != "r1"; }));
    ASSERT_TRUE(waitUntil([&] { return readAll(QStringLiteral("orgs/org1/personalTasks")).size() >= 2; }));
    // Let any stray second completion land before counting.
    QTest::qWait(500);
    const QList<docdb::DocumentSnapshot> docs = readAll(QStringLiteral("orgs/org1/personalTasks"));
    int open = 0;
    for (const auto &doc : docs)
        if (doc.data.value("done") == docdb::Value(false))
            ++open;
    // Two documents, one open: r1 done, and exactly one next occurrence.
    EXPECT_EQ(docs.size(), 2);
    EXPECT_EQ(open, 1);
    // A daily repeat moves the due date on by one day, from 2026-03-11 to 2026-03-12.
    EXPECT_EQ(list->store.open().first().dueDate, QStringLiteral("2026-03-12"));
    EXPECT_TRUE(shows(list->store.open().first().id)) << "the next occurrence is listed";
}

TEST_F(TaskItemViewStore, TheTrashDeletesTheDocument)
{
    put(tasksPath + "t2", taskData("Old idea", {{"order", 1.0}}));
    startList();
    ASSERT_TRUE(waitUntil([&] { return shows("t2"); }));
    click("t2", &TaskRowPainter::Geometry::trash);
    ASSERT_TRUE(waitUntil([&] { return !shows("t2"); }));
    // Deletion reaches the server after the listener has already dropped the row.
    EXPECT_TRUE(waitUntil([&] { return !read(tasksPath + "t2").exists; }));
}

} // namespace
