// A delivery of a few changes worked into the window's last listing and into
// the list's rows: the same sections, groups, counts and rows as a window
// built afresh over the same store, with the rows' records current and a
// row that stays keeping its place in the view.
#include "WindowFixtures.h"

#include "Clock.h"
#include "FakeTaskActions.h"
#include "TaskListModel.h"
#include "UIState.h"

#include <QPersistentModelIndex>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using View = MainWindow::ListView;
using StoreFixtures::Edit;

// Turns a spec into a task document, with the order given separately so a case can move a task
// without changing anything else.
docdb::Map taskData(const TaskSpec &shape, double order)
{
    return documentOf(makeTask(shape), order);
}

// Flattens a listing into text: one line per part as "id label (rows): id=text …", then one
// indented line per group as "key [tag or -]: ids". Two listings can then be compared as string
// lists, and a failure shows the difference.
QStringList described(const MainWindow::Listing &listing)
{
    QStringList lines;
    for (const MainWindow::Listing::Part &part : listing.parts) {
        QStringList rows;
        for (const MTask *task : part.rows)
            rows.append(task->id + QLatin1Char('=') + task->text);
        lines.append(QStringLiteral("%1 %2 (%3): %4").arg(part.section.id, part.section.label).arg(part.rows.size())
                         .arg(rows.join(QLatin1Char(' '))));
        for (const MainWindow::Listing::Group &group : part.groups) {
            QStringList ids;
            for (const MTask *task : group.rows)
                ids.append(task->id);
            lines.append(QStringLiteral("  %1 [%2]: %3").arg(group.key, group.tag.value_or("-"), ids.join(' ')));
        }
    }
    return lines;
}

// One line per model item with its kind, key, group, count, collapsed mark, label, tag and
// hideTag. Rows that hold a task add the task's id, text and due day, so a row still pointing at
// an outdated task record shows up as a difference.
QStringList described(const TaskItemModel &model)
{
    QStringList lines;
    for (const TaskItem &item : model.items()) {
        QString line = QStringLiteral("%1 %2 %3 n%4 %5 %6 %7 %8")
                           .arg(int(item.kind))
                           .arg(item.key, item.group)
                           .arg(item.count)
                           .arg(item.collapsed ? "c" : "-", item.label, item.tag.value_or("-"),
                                item.hideTag.value_or("-"));
        if (item.task)
            line += QStringLiteral(" task:%1 %2 %3").arg(item.task->id, item.task->text, item.task->dueDate.value_or("-"));
        lines.append(line);
    }
    return lines;
}

// Asks the window for its listing and gives the model a shared copy, along with the window's
// collapsed set, view and search flag. Asking counts as a listing request: the window's next
// listing() can be worked out as a patch against this one.
void show(TaskListModel &model, const MainWindow &window)
{
    model.setListing(std::make_shared<const MainWindow::Listing>(window.listing()), window.collapsed(), window.view(),
                     window.isSearching());
}

// Fixes the clock at 2026-03-11 10:00, so each due day falls into a known section; TearDown gives
// the clock back.
class ListingPatch : public ::testing::Test
{
protected:
    // A Wednesday.
    void SetUp() override { Clock::set(QDateTime(QDate(2026, 3, 11), QTime(10, 0))); }
    void TearDown() override { Clock::reset(); }
    UIState ui;
    FakeTaskActions actions;
};

} // namespace

TEST_F(ListingPatch, APatchedListingAndItsRowsEqualOnesBuiltAfresh)
{
    // Eight starting tasks with due days before, on and after the clock's day or none, tagged x,
    // y, z or untagged. h shares c's day and tag and is not edited by any case.
    const std::pair<TaskSpec, double> first[] = {
        {{.id = "a", .text = "Alpha", .due = day("2026-03-10"), .tags = {"x"}}, 1},
        {{.id = "b", .text = "Beta", .due = day("2026-03-11"), .tags = {"y"}}, 2},
        {{.id = "c", .text = "Gamma", .due = day("2026-03-11"), .tags = {"x"}}, 3},
        {{.id = "h", .text = "Eta", .due = day("2026-03-11"), .tags = {"x"}}, 4},
        {{.id = "d", .text = "Delta", .due = day("2026-03-13")}, 5},
        {{.id = "e", .text = "Epsilon", .tags = {"x"}}, 6},
        {{.id = "f", .text = "Phi"}, 7},
        {{.id = "g", .text = "Zeta", .due = day("2026-03-20"), .tags = {"z"}}, 8},
    };
    QList<docdb::DocumentSnapshot> documents;
    for (const auto &[shape, order] : first)
        documents.append(StoreFixtures::doc(shape.id, taskData(shape, order)));

    // One delivery: each edit replaces a document, or removes it when the data is nullopt.
    // onlyTextChanged marks the case whose patch must be made in place.
    struct Case
    {
        const char *name;
        QList<Edit> edits;
        bool onlyTextChanged = false;
    };
    const Case cases[] = {
        {"text changed", {{"c", taskData({.id = "c", .text = "Gamma renamed", .due = day("2026-03-11"), .tags = {"x"}}, 3)}}, true},
        {"order changed", {{"c", taskData({.id = "c", .text = "Gamma", .due = day("2026-03-11"), .tags = {"x"}}, 4.5)}}},
        {"due day changes the section", {{"d", taskData({.id = "d", .text = "Delta", .due = day("2026-03-10")}, 5)}}},
        {"first tag changes the group", {{"b", taskData({.id = "b", .text = "Beta", .due = day("2026-03-11"), .tags = {"x"}}, 2)}}},
        {"a new tag", {{"f", taskData({.id = "f", .text = "Phi", .tags = {"w"}}, 7)}}},
        {"a section comes", {{"n", taskData({.id = "n", .text = "Nu", .due = day("2026-05-01")}, 0)}}},
        {"a section empties", {{"g", std::nullopt}}},
        {"removed", {{"e", std::nullopt}}},
        {"becomes untitled", {{"a", docdb::Map{{"order", 1}, {"dueDate", "2026-03-10"}}}}},
        {"the first and the last go, neighbours come, one at the end",
         {{"a", std::nullopt},
          {"g", std::nullopt},
          {"p", taskData({.id = "p", .text = "Pi", .due = day("2026-03-11"), .tags = {"x"}}, 3.3)},
          {"q", taskData({.id = "q", .text = "Qoppa", .due = day("2026-03-11"), .tags = {"x"}}, 3.6)},
          {"r", taskData({.id = "r", .text = "Rho"}, 10)}}},
        {"neighbours renamed in place",
         {{"b", taskData({.id = "b", .text = "Beta 2", .due = day("2026-03-11"), .tags = {"y"}}, 2)},
          {"c", taskData({.id = "c", .text = "Gamma 2", .due = day("2026-03-11"), .tags = {"x"}}, 3)},
          {"d", taskData({.id = "d", .text = "Delta 2", .due = day("2026-03-13")}, 5)}}},
        {"several at once",
         {{"a", std::nullopt},
          {"b", taskData({.id = "b", .text = "Beta", .tags = {"z"}}, 9)},
          {"n", taskData({.id = "n", .text = "Nu", .due = day("2026-03-10"), .tags = {"v"}}, 0.5)},
          {"c", taskData({.id = "c", .text = "Gamma again", .due = day("2026-03-11"), .tags = {"x"}}, 3)}}},
    };
    // Each case runs in both views, once with everything open and once with h's section (today or
    // tag_x) collapsed.
    const std::pair<View, QSet<QString>> views[] = {
        {View::dates, {}},
        {View::dates, {QStringLiteral("today")}},
        {View::tags, {}},
        {View::tags, {QStringLiteral("tag_x")}},
    };
    for (const auto &[view, collapsed] : views) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.name) + (view == View::tags ? " (tags" : " (dates")
                         + (collapsed.isEmpty() ? ")" : ", collapsed)"));
            // A new store and window for every run, so the window's last listing is always the one
            // built from the starting documents.
            TaskStore store;
            store.applyOpenSnapshot(StoreFixtures::snapshot(documents));
            MainWindow window(&store, &ui, &actions);
            window.setView(view);
            window.setCollapsed(collapsed);
            TaskListModel model;
            show(model, window);
            // A row that stays, selected and held by the view.
            const QString kept = QStringLiteral("h");
            window.setSelectedId(kept);
            // The persistent index follows h's row through the model's changes, the way a view
            // holding it would.
            const QPersistentModelIndex held = model.index(model.rowOf(kept));
            // Its section (today, or #x) is left collapsed in some views.
            ASSERT_EQ(held.isValid(), collapsed.isEmpty());

            // delivered keeps the change list on the snapshot, which is what lets the store and
            // then the window patch instead of rebuild.
            store.applyOpenSnapshot(StoreFixtures::delivered(documents, c.edits));
            const MainWindow::Listing patched = window.listing();
            ASSERT_TRUE(patched.patch) << "the delivery was worked in";
            if (c.onlyTextChanged) {
                EXPECT_TRUE(patched.patch->inPlace);
            }
            // A new section or a removed row changes the structure, so the patch cannot be in
            // place.
            if (c.name == std::string("a section comes") || c.name == std::string("removed")) {
                EXPECT_FALSE(patched.patch->inPlace);
            }
            model.setListing(std::make_shared<const MainWindow::Listing>(patched), window.collapsed(), window.view(),
                             window.isSearching());

            // A second window over the same store has no earlier listing, so it builds afresh and
            // serves as the reference.
            MainWindow fresh(&store, &ui, &actions);
            fresh.setView(view);
            fresh.setCollapsed(collapsed);
            const MainWindow::Listing built = fresh.listing();
            EXPECT_FALSE(built.patch);
            TaskListModel freshModel;
            show(freshModel, fresh);

            EXPECT_EQ(described(patched), described(built));
            EXPECT_EQ(described(model), described(freshModel));
            EXPECT_EQ(model.sectionIds(), freshModel.sectionIds());
            EXPECT_EQ(window.walkOrder(), fresh.walkOrder());
            EXPECT_EQ(window.selectedId(), kept);
            // When h's section is collapsed there is no row for h before or after, and its place
            // is not checked.
            if (held.isValid() || model.rowOf(kept) >= 0) {
                EXPECT_EQ(held.row(), model.rowOf(kept));
                EXPECT_EQ(held.data(TaskItemModel::KeyRole).toString(), kept);
            }
            // The model must have taken the patch as row changes and not as a reset, which would
            // have dropped the held index.
            EXPECT_FALSE(model.lastChange().reset);
            // Renaming c with nothing collapsed must touch exactly one row and move, insert or
            // remove none.
            if (c.onlyTextChanged && collapsed.isEmpty()) {
                const TaskItemModel::Change &change = model.lastChange();
                EXPECT_EQ(change.changed, 1);
                EXPECT_EQ(change.moved + change.inserted + change.removed, 0);
            }
        }
    }
}

// The rows point at the tasks of the listing they were given, which the
// store's lists share. Whatever the store does before the next listing (a
// whole read of other documents, a patch, a stop that empties it), the rows
// still read as they did, and the next listing shows what one built afresh does.
TEST_F(ListingPatch, RowsReadTheirTasksUntilTheNextListingWhateverTheStoreDoes)
{
    // Three tasks across two sections and one tag, so the first two cases leave the store with
    // none of them.
    const QList<docdb::DocumentSnapshot> documents{
        StoreFixtures::doc("a", taskData({.id = "a", .text = "Alpha", .due = day("2026-03-10"), .tags = {"x"}}, 1)),
        StoreFixtures::doc("b", taskData({.id = "b", .text = "Beta", .due = day("2026-03-11")}, 2)),
        StoreFixtures::doc("c", taskData({.id = "c", .text = "Gamma", .tags = {"x"}}, 3)),
    };
    struct Case
    {
        const char *name;
        // Runs against the store between the listing shown in the model and the next one.
        std::function<void(TaskStore &)> change;
    };
    const Case cases[] = {
        {"stopped", [](TaskStore &store) { store.stop(); }},
        {"other documents read whole",
         [](TaskStore &store) {
             store.applyOpenSnapshot(StoreFixtures::snapshot(
                 {StoreFixtures::doc("n", taskData({.id = "n", .text = "Nu", .due = day("2026-03-11")}, 1))}));
         }},
        {"every task renamed, read whole",
         [&documents](TaskStore &store) {
             docdb::QuerySnapshot next = StoreFixtures::delivered(
                 documents, {{"a", taskData({.id = "a", .text = "Alpha 2", .due = day("2026-03-10"), .tags = {"x"}}, 1)},
                             {"b", taskData({.id = "b", .text = "Beta 2", .due = day("2026-03-11")}, 2)},
                             {"c", taskData({.id = "c", .text = "Gamma 2", .tags = {"x"}}, 3)}});
             // With the change list cleared, the store reads the delivery whole, and every task it
             // holds is a new record.
             next.changes.clear();
             store.applyOpenSnapshot(next);
         }},
        {"one renamed and one gone, patched",
         [&documents](TaskStore &store) {
             store.applyOpenSnapshot(StoreFixtures::delivered(
                 documents, {{"b", taskData({.id = "b", .text = "Beta 3", .due = day("2026-03-11")}, 2)}, {"c", std::nullopt}}));
         }},
    };
    for (const View view : {View::dates, View::tags}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.name) + (view == View::tags ? " (tags)" : " (dates)"));
            // Held by pointer, so the store can be destroyed at the end while the model lives on.
            auto store = std::make_unique<TaskStore>();
            store->applyOpenSnapshot(StoreFixtures::snapshot(documents));
            MainWindow window(store.get(), &ui, &actions);
            window.setView(view);
            TaskListModel model;
            show(model, window);
            // The rows' text before the store changes, to compare with after the change.
            const QStringList shown = described(model);

            c.change(*store);
            // Nothing of the old lists is left in the store; the rows hold them.
            EXPECT_EQ(described(model), shown);
            // The model now takes the window's next listing, which must match a fresh window's.
            show(model, window);
            MainWindow fresh(store.get(), &ui, &actions);
            fresh.setView(view);
            TaskListModel freshModel;
            show(freshModel, fresh);
            EXPECT_EQ(described(model), described(freshModel));
            // And when the store itself goes, the rows still hold their tasks.
            const QStringList last = described(model);
            // The model outlives the store and must still read the same rows.
            store.reset();
            EXPECT_EQ(described(model), last);
        }
    }
}

TEST_F(ListingPatch, OtherInputsAndDeliveriesReadWholeBuildTheListingAnew)
{
    TaskStore store;
    const QList<docdb::DocumentSnapshot> documents{
        StoreFixtures::doc("a", taskData({.id = "a", .text = "Alpha", .due = day("2026-03-11")}, 1)),
        StoreFixtures::doc("b", taskData({.id = "b", .text = "Beta"}, 2)),
    };
    store.applyOpenSnapshot(StoreFixtures::snapshot(documents));
    MainWindow window(&store, &ui, &actions);
    // The first listing has nothing to patch against, so it is built whole.
    EXPECT_FALSE(window.listing().patch);
    // Asked again with nothing changed: the same parts, nothing to move.
    const MainWindow::Listing again = window.listing();
    // A second request is worked out as a patch against the first, even with nothing changed.
    ASSERT_TRUE(again.patch);
    EXPECT_TRUE(again.patch->sections.isEmpty());
    EXPECT_TRUE(again.patch->moves.isEmpty());

    // Setting the query, and clearing it again, both rebuild the listing instead of patching it.
    window.setQuery(QStringLiteral("al"));
    EXPECT_FALSE(window.listing().patch);
    window.setQuery({});
    EXPECT_FALSE(window.listing().patch);

    // A delivery whose changes are absent is read whole, and so is the listing.
    docdb::QuerySnapshot next = StoreFixtures::delivered(documents, {{"b", taskData({.id = "b", .text = "Beta 2"}, 2)}});
    next.changes.clear();
    store.applyOpenSnapshot(next);
    const MainWindow::Listing whole = window.listing();
    EXPECT_FALSE(whole.patch);
    // a is due on the clock's day and lands in today; b has no due day and lands in noDate. Both
    // are untagged in the dates view, and b shows the delivered text.
    EXPECT_EQ(described(whole), (QStringList{"today Today (1): a=Alpha", "  untagged [-]: a",
                                             "noDate No date (1): b=Beta 2", "  untagged [-]: b"}));
}
