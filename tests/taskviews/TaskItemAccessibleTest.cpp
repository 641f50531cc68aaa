// What assistive technology reads of a painted task list, through Qt's own
// entry point (QAccessible::queryAccessibleInterface): each row a child with
// the model's text and state, the focus child following the selection, the
// events that tell of the selection and of rows changing (rows coming and
// going are told by QAbstractItemView itself), the rows' actions, and the
// keyboard reaching the add rows with Tab. Runs on a private desktop with
// the accessibility bus (with-accessibility.sh), where Qt's bridge makes
// QAccessible active as a screen reader does; the update handler then hears
// every event instead of the bridge.
#include "FakeTaskActions.h"

#include "TaskItemAccessible.h"
#include "TaskItemModel.h"
#include "TaskItemView.h"

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace {

// One accessibility event as the update handler heard it; changed is filled only for StateChanged
// events.
struct Heard
{
    QAccessible::Event type;
    int child;
    QAccessible::State changed; // state changes only
};
// A global, because installUpdateHandler takes a plain function pointer and so cannot capture a
// test's own list.
QList<Heard> heard;

void listen(QAccessibleEvent *event)
{
    Heard h{event->type(), event->child(), {}};
    if (event->type() == QAccessible::StateChanged)
        h.changed = static_cast<QAccessibleStateChangeEvent *>(event)->changedStates();
    heard.append(h);
}

// Qt's bridge comes up once it has reached the accessibility bus.
bool bridgeActive() { return QTest::qWaitFor([] { return QAccessible::isActive(); }, 10000); }

// The heard events of one type, in the order they arrived.
QList<Heard> heardOf(QAccessible::Event type)
{
    QList<Heard> of;
    for (const Heard &h : std::as_const(heard))
        if (h.type == type)
            of.append(h);
    return of;
}

MTask task(const QString &id, const QString &text, bool done = false)
{
    MTask t;
    t.id = id;
    t.text = text;
    t.done = done;
    return t;
}

// A bare item of a kind, key and group; callers fill the rest.
TaskItem part(TaskItem::Kind kind, const QString &key, const QString &group)
{
    TaskItem item;
    item.kind = kind;
    item.key = key;
    item.group = group;
    return item;
}

// Two sections: "Today" (a tab that toggles, two tasks, its add row) and
// "Later" (collapsed, a tag heading, one task, its add row).
struct Listing
{
    // Task items point into this list, so all three records are appended in one call before any
    // address is taken; a later append could move them.
    std::shared_ptr<QList<MTask>> records = std::make_shared<QList<MTask>>();
    QList<TaskItem> items;

    // Rows in order: 0 tab:today, 1 a, 2 b, 3 add:today, 4 tab:later, 5 heading:later, 6 c, 7
    // add:later. Later's rows stay in the items even when it is collapsed.
    explicit Listing(bool laterCollapsed = false, const QString &firstTitle = QStringLiteral("Book the room"))
    {
        records->append({task("a", firstTitle), task("b", QStringLiteral("Renew the domain"), true),
                         task("c", QStringLiteral("Plan the offsite"))});
        TaskItem today = part(TaskItem::Kind::tab, "tab:today", "today");
        today.label = QStringLiteral("Today");
        today.count = 2;
        today.toggles = true;
        items.append(today);
        for (int i = 0; i < 2; ++i) {
            TaskItem row = part(TaskItem::Kind::task, records->at(i).id, "today");
            row.task = &records->at(i);
            items.append(row);
        }
        TaskItem addToday = part(TaskItem::Kind::addRow, "add:today", "today");
        items.append(addToday);
        TaskItem later = part(TaskItem::Kind::tab, "tab:later", "later");
        later.label = QStringLiteral("Later");
        later.count = 1;
        later.toggles = true;
        later.collapsed = laterCollapsed;
        items.append(later);
        TaskItem heading = part(TaskItem::Kind::heading, "heading:later", "later");
        heading.tag = QStringLiteral("ops");
        heading.count = 1;
        items.append(heading);
        TaskItem c = part(TaskItem::Kind::task, "c", "later");
        c.task = &records->at(2);
        items.append(c);
        TaskItem addLater = part(TaskItem::Kind::addRow, "add:later", "later");
        items.append(addLater);
    }
};

// The list between two fields, shown, listening for accessibility events.
class AccessibleRows : public ::testing::Test
{
protected:
    // The bridge must be up before the handler is installed. Heard is cleared again after the
    // window is shown and active, so events from showing do not count in any test.
    void SetUp() override
    {
        ASSERT_TRUE(bridgeActive()) << "QAccessible is not active: no accessibility bus?";
        QAccessible::installUpdateHandler(listen);
        heard.clear();
        // The layout reparents the fields and the view to window, which deletes them. Model and
        // actions are declared before window, so the view is destroyed before them.
        auto *box = new QVBoxLayout(&window);
        box->addWidget(before);
        box->addWidget(view);
        box->addWidget(after);
        view->setItemModel(&model);
        view->onSelect = [this](const QString &key) { events << QStringLiteral("select ") + key; };
        view->onToggle = [this](const QString &group) { events << QStringLiteral("toggle ") + group; };
        view->onAddRow = [this](const QString &group) { events << QStringLiteral("add ") + group; };
        apply(Listing());
        window.resize(480, 600);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        heard.clear();
    }
    // Removes the handler so later tests do not append to heard.
    void TearDown() override { QAccessible::installUpdateHandler(nullptr); }

    void apply(const Listing &listing) { model.setItems(listing.items, listing.records); }
    QAccessibleInterface *list() const { return QAccessible::queryAccessibleInterface(view); }
    // A row's index among the list's children.
    int childOf(const QString &key) const { return model.rowOf(key); }
    QAccessibleInterface *row(const QString &key) const { return list()->child(childOf(key)); }

    FakeTaskActions actions;
    TaskItemModel model;
    QWidget window;
    QLineEdit *before = new QLineEdit;
    TaskItemView *view = new TaskItemView(&actions);
    QLineEdit *after = new QLineEdit;
    QStringList events;
};

TEST_F(AccessibleRows, EachRowIsAChildWithTheModelsTextRoleAndState)
{
    QAccessibleInterface *rows = list();
    ASSERT_NE(rows, nullptr);
    EXPECT_EQ(rows->role(), QAccessible::List);
    // One child per model row means rows are reported separately, not as one painted element.
    ASSERT_EQ(rows->childCount(), model.rowCount()) << "one child per row, not one element";
    for (int i = 0; i < rows->childCount(); ++i) {
        EXPECT_NE(rows->child(i)->role(), QAccessible::NoRole) << i;
        EXPECT_EQ(rows->indexOfChild(rows->child(i)), i);
    }

    // Selecting a makes its state selected in the cases below.
    view->setSelectedKey(QStringLiteral("a"));
    struct Case
    {
        const char *key;
        QAccessible::Role role;
        const char *name;
        bool checkable, checked, selected, expandable, expanded, invisible;
    };
    const Case cases[] = {
        {"tab:today", QAccessible::Button, "Today, 2 tasks", false, false, false, true, true, false},
        {"a", QAccessible::CheckBox, "Book the room", true, false, true, false, false, false},
        {"b", QAccessible::CheckBox, "Renew the domain, done", true, true, false, false, false, false},
        {"add:today", QAccessible::Button, "Add task to Today", false, false, false, false, false, false},
        {"heading:later", QAccessible::Heading, "#ops, 1 task", false, false, false, false, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        // The child index and the drawn row are both the model row, so the accessible child and
        // the painted rect refer to the same row.
        const int index = childOf(QString::fromLatin1(c.key));
        const int drawnRow = model.rowOf(QString::fromLatin1(c.key));
        QAccessibleInterface *child = rows->child(index);
        ASSERT_NE(child, nullptr);
        EXPECT_TRUE(child->isValid());
        EXPECT_EQ(child->parent(), rows);
        EXPECT_EQ(rows->indexOfChild(child), index);
        EXPECT_EQ(child->role(), c.role);
        EXPECT_EQ(child->text(QAccessible::Name), QString::fromLatin1(c.name));
        const QAccessible::State s = child->state();
        EXPECT_EQ(bool(s.checkable), c.checkable);
        EXPECT_EQ(bool(s.checked), c.checked);
        EXPECT_EQ(bool(s.selected), c.selected);
        EXPECT_EQ(bool(s.expandable), c.expandable);
        EXPECT_EQ(bool(s.expanded), c.expanded);
        EXPECT_EQ(bool(s.invisible), c.invisible);
        EXPECT_FALSE(s.offscreen);
        // Where the row is drawn, and the row found there.
        const QRect drawn(view->viewport()->mapToGlobal(view->itemRect(drawnRow).topLeft()), view->itemRect(drawnRow).size());
        EXPECT_EQ(child->rect(), drawn);
        EXPECT_EQ(rows->childAt(drawn.center().x(), drawn.center().y()), child);
    }
    // The same pointer for the same child shows interfaces are cached, not made on each call.
    EXPECT_EQ(rows->child(0), rows->child(0)) << "one interface per row, kept";

    // Collapsing later keeps its rows in the items; the tab's state and its name, with ",
    // collapsed" added, tell of the collapse.
    apply(Listing(true));
    const QAccessible::State later = row("tab:later")->state();
    EXPECT_TRUE(later.collapsed);
    EXPECT_FALSE(later.expanded);
    EXPECT_EQ(row("tab:later")->text(QAccessible::Name), "Later, 1 task, collapsed");
}

TEST_F(AccessibleRows, TheFocusChildFollowsTheSelectionAndEachMoveIsTold)
{
    view->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->hasFocus(); }));
    EXPECT_EQ(list()->focusChild(), nullptr) << "nothing selected";
    // The order jumps across sections and back, so each move is checked, not only moves to the
    // next row.
    for (const char *key : {"a", "c", "b"}) {
        SCOPED_TRACE(key);
        heard.clear();
        view->setSelectedKey(QString::fromLatin1(key));
        QAccessibleInterface *selected = row(QString::fromLatin1(key));
        EXPECT_EQ(list()->focusChild(), selected);
        EXPECT_TRUE(selected->state().focused);
        // Exactly one focus event and one selection event per move, each naming the selected row's
        // child.
        ASSERT_EQ(heardOf(QAccessible::Focus).size(), 1);
        EXPECT_EQ(heardOf(QAccessible::Focus).first().child, childOf(QString::fromLatin1(key)));
        ASSERT_EQ(heardOf(QAccessible::Selection).size(), 1);
        EXPECT_EQ(heardOf(QAccessible::Selection).first().child, childOf(QString::fromLatin1(key)));
    }
    // After moving on to b, a has lost both focus and selection.
    EXPECT_FALSE(row("a")->state().focused);
    EXPECT_FALSE(row("a")->state().selected);

    // Unfocused, the selection is told but is no focus.
    before->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return before->hasFocus(); }));
    heard.clear();
    view->setSelectedKey(QStringLiteral("a"));
    EXPECT_TRUE(heardOf(QAccessible::Focus).isEmpty());
    EXPECT_EQ(heardOf(QAccessible::Selection).size(), 1);
    EXPECT_EQ(list()->focusChild(), nullptr);
    // Coming back, the focus lands on the selected row.
    heard.clear();
    // Tab focus, as the keyboard brings it, moves the focus onto the selected row.
    view->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->hasFocus(); }));
    // Several focus events may arrive; one of them must name row a.
    bool rowFocused = false;
    for (const Heard &h : heardOf(QAccessible::Focus))
        rowFocused = rowFocused || h.child == childOf("a");
    EXPECT_TRUE(rowFocused);
}

TEST_F(AccessibleRows, RowsKeepTheirInterfacesThroughChangesAndOnlyChangedRowsAreTold)
{
    // c's pointer is kept to check it survives. b is held only as an id, so the check can ask
    // whether it is still registered without touching a deleted interface.
    QAccessibleInterface *c = row("c");
    const QAccessible::Id b = QAccessible::uniqueId(row("b"));

    // A retitled, done task: its name and state change, told for its row alone.
    Listing renamed(false, QStringLiteral("Book the big room"));
    (*renamed.records)[0].done = true;
    apply(renamed);
    EXPECT_EQ(row("a")->text(QAccessible::Name), "Book the big room, done");
    EXPECT_TRUE(row("a")->state().checked);
    // Heard was cleared in SetUp, so these counts cover only this one apply: one name change and
    // one state change, both for a.
    ASSERT_EQ(heardOf(QAccessible::NameChanged).size(), 1);
    EXPECT_EQ(heardOf(QAccessible::NameChanged).first().child, childOf("a"));
    ASSERT_EQ(heardOf(QAccessible::StateChanged).size(), 1);
    EXPECT_TRUE(heardOf(QAccessible::StateChanged).first().changed.checked);

    // "b" goes, and its interface with it; "c" keeps its own at its new row.
    Listing without;
    // Index 2 of the items is b's row (tab, a, b); its record stays in records but no item points
    // to it.
    without.items.removeAt(2);
    heard.clear();
    apply(without);
    // Once b's row is gone, its id no longer finds an interface.
    EXPECT_EQ(QAccessible::accessibleInterface(b), nullptr);
    EXPECT_TRUE(c->isValid());
    EXPECT_EQ(row("c"), c);
    EXPECT_EQ(list()->indexOfChild(c), childOf("c"));
    EXPECT_EQ(list()->childCount(), model.rowCount());
}

// Not a fixture test, so it installs and removes the handler itself.
TEST(AccessibleRowsAtScale, AChangeOfOneRowOfTenThousandIsToldForThatRowOnly)
{
    ASSERT_TRUE(bridgeActive()) << "QAccessible is not active: no accessibility bus?";
    QAccessible::installUpdateHandler(listen);
    FakeTaskActions actions;
    TaskItemModel model;
    TaskItemView view(&actions);
    view.setItemModel(&model);
    QList<MTask> tasks;
    for (int i = 0; i < 10000; ++i)
        tasks.append(task(QString::number(i), QStringLiteral("Task %1").arg(i)));
    // setTasks fills the model with 10000 rows, row i holding task i.
    model.setTasks(tasks);
    view.resize(480, 400);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&view)->childCount(), 10000);
    // Clearing here leaves only the events caused by the single rename below.
    heard.clear();
    tasks[5000].text = QStringLiteral("Task renamed");
    model.setTasks(tasks);
    int told = 0;
    // Every event heard must be for child 5000; any event for another row fails.
    for (const Heard &h : std::as_const(heard)) {
        EXPECT_EQ(h.child, 5000) << "an event for a row that did not change";
        ++told;
    }
    // At least one event must be heard, so the rename is told at all.
    EXPECT_GT(told, 0);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&view)->child(5000)->text(QAccessible::Name), "Task renamed");
    QAccessible::installUpdateHandler(nullptr);
}

TEST_F(AccessibleRows, EachRowsActionRunsItsCommand)
{
    struct Case
    {
        const char *key;
        QString action;
        QStringList calls, events;
    };
    // A task's toggle action completes it through the actions object. Setting focus selects the
    // row, the tab's toggle toggles it, and the add row's press adds to its group. The heading's
    // press does nothing.
    const Case cases[] = {
        {"a", QAccessibleActionInterface::toggleAction(), {"complete a"}, {}},
        {"a", QAccessibleActionInterface::setFocusAction(), {}, {"select a"}},
        {"tab:later", QAccessibleActionInterface::toggleAction(), {}, {"toggle later"}},
        {"add:today", QAccessibleActionInterface::pressAction(), {}, {"add today"}},
        {"heading:later", QAccessibleActionInterface::pressAction(), {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + c.action.toStdString());
        actions.calls.clear();
        events.clear();
        QAccessibleActionInterface *act = row(QString::fromLatin1(c.key))->actionInterface();
        ASSERT_NE(act, nullptr);
        // An action is listed only where it has an effect, so the heading does not offer press.
        EXPECT_EQ(act->actionNames().contains(c.action), !c.calls.isEmpty() || !c.events.isEmpty());
        act->doAction(c.action);
        EXPECT_EQ(actions.calls, c.calls);
        EXPECT_EQ(events, c.events);
    }
}

TEST_F(AccessibleRows, TabWalksThroughTheTabsAndAddRowsBeforeLeavingTheList)
{
    // The walk starts with the view focused as the keyboard would bring it.
    view->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->hasFocus(); }));
    // Keys go to whichever widget has focus at that moment, since each stop's focus widget is the
    // one placed over the row.
    auto tab = [](Qt::Key key) { QTest::keyClick(QApplication::focusWidget(), key); };

    // Each stop: where the ring is, what is read, and what Space and Return do.
    struct Stop
    {
        const char *key;
        QRect ring;
        const char *name;
        const char *pressed;
    };
    // Tab stops only at tabs and add rows, skipping tasks and the heading; an add row's ring is
    // its rect less its top pixel.
    const Stop stops[] = {
        {"tab:today", view->tabRect(model.rowOf("tab:today")), "Today", "toggle today"},
        {"add:today", view->itemRect("add:today").adjusted(0, 1, 0, 0), "Add task to Today", "add today"},
        {"tab:later", view->tabRect(model.rowOf("tab:later")), "Later", "toggle later"},
        {"add:later", view->itemRect("add:later").adjusted(0, 1, 0, 0), "Add task to Later", "add later"},
    };
    for (const Stop &stop : stops) {
        SCOPED_TRACE(stop.key);
        tab(Qt::Key_Tab);
        EXPECT_EQ(view->keyedRow(), stop.key);
        EXPECT_EQ(view->keyedAddRow().has_value(), QString::fromLatin1(stop.key).startsWith("add:"));
        // The focus widget's geometry is the row's ring, so the focus ring is drawn over the row.
        EXPECT_EQ(QApplication::focusWidget()->geometry(), stop.ring) << "the focus ring is on the row";
        EXPECT_EQ(QApplication::focusWidget()->accessibleName(), stop.name);
        EXPECT_EQ(list()->focusChild(), row(stop.key));
        EXPECT_TRUE(row(stop.key)->state().focused);
        // Space and Return each run the stop's command once.
        for (Qt::Key key : {Qt::Key_Space, Qt::Key_Return}) {
            events.clear();
            tab(key);
            EXPECT_EQ(events, QStringList{stop.pressed}) << QTest::toString(key);
        }
    }
    // Cleared here, so the empty check at the end covers only the walk back.
    events.clear();
    // Tab past the last add row leaves the list for the next field and clears the keyed row.
    tab(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), after) << "past the last stop the focus leaves the list";
    EXPECT_EQ(view->keyedRow(), std::nullopt);

    // And back: the stops from the last, the list's rows, the field before.
    for (const char *key : {"add:later", "tab:later", "add:today", "tab:today"}) {
        tab(Qt::Key_Backtab);
        EXPECT_EQ(view->keyedRow(), key);
    }
    // Before the field, Backtab lands on the view itself with no row keyed.
    tab(Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), view);
    EXPECT_EQ(view->keyedRow(), std::nullopt);
    tab(Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), before);
    // Walking back with Backtab runs no commands.
    EXPECT_TRUE(events.isEmpty()) << "walking pressed nothing";
}

} // namespace
