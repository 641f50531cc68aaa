// The keyboard commands as state + key -> answer, the selection and sheet
// afterwards, the task writes started and the focus request sent.
#include "WindowFixtures.h"

#include "Clock.h"
#include "DateISO.h"
#include "FakeTaskActions.h"
#include "UIState.h"
#include "ValuePrinting.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace {

using View = MainWindow::ListView;
using Target = UIState::Target;

// One row of a key table: the window state before the press (selection, sheet, collapsed sections,
// view, query), the key, and what must hold afterwards. Rows list only their leading fields, and
// the trailing members fall back to their defaults.
struct Case
{
    const char *name;
    Key key;
    std::optional<QString> selected;
    bool handled;
    std::optional<QString> selectedAfter;
    QStringList calls = {};
    std::optional<QString> openTaskId = std::nullopt;
    // Members are initialised in declaration order, so a row that gives openTaskId but not
    // openAfter expects the sheet left as it was. The "escape leaves the sheet to close itself"
    // row relies on this.
    std::optional<QString> openAfter = openTaskId;
    QSet<QString> collapsed = {};
    View view = View::dates;
    QString query = {};
    std::optional<Target> focus = std::nullopt;
};

// Wraps a literal id as an optional QString, so table rows compare directly with selectedId() and
// openTaskId().
std::optional<QString> id(const char *text)
{
    return QString::fromLatin1(text);
}

// A nullopt_t converts to any optional, so one name serves the QString fields and the Target field
// alike.
const std::nullopt_t none = std::nullopt;

class HandleKey : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Pins "now" to 2026-03-11 10:00, so tasks due 2026-03-11 land in the Today section.
        // TearDown undoes this so the clock does not leak into other tests.
        Clock::set(QDateTime(QDate(2026, 3, 11), QTime(10, 0)));
        // Walk order in the date view: a b (Today), c (No date); z is finished.
        feed(store,
             openTasks({{.id = "a", .text = "alpha", .due = day("2026-03-11")},
                        {.id = "b", .text = "beta", .due = day("2026-03-11")},
                        {.id = "c", .text = "gamma"}}),
             doneTasks({{.id = "z", .text = "zeta", .doneAt = Clock::nowMillis()}}));
    }
    void TearDown() override { Clock::reset(); }

    // Each row gets a fresh UIState, fake actions and window over the shared store, so no
    // selection, call or focus request carries over between rows. The state is applied in this
    // order, then exactly one key is handled.
    void run(const Case &c)
    {
        SCOPED_TRACE(c.name);
        UIState ui;
        FakeTaskActions actions;
        MainWindow window(&store, &ui, &actions);
        window.setView(c.view);
        window.setQuery(c.query);
        window.setCollapsed(c.collapsed);
        window.setSelectedId(c.selected);
        window.setOpenTaskId(c.openTaskId);

        EXPECT_EQ(window.handleKey(c.key), c.handled);
        EXPECT_EQ(window.selectedId(), c.selectedAfter);
        EXPECT_EQ(window.openTaskId(), c.openAfter);
        EXPECT_EQ(actions.calls, c.calls);
        // A row naming a focus target expects exactly one request, so seq is 1. Otherwise seq 0
        // shows no request was made at all.
        if (c.focus)
            EXPECT_EQ(ui.focusRequest(), (UIState::FocusRequest{*c.focus, 1}));
        else
            EXPECT_EQ(ui.focusRequest().seq, 0);
    }

    // Filled in SetUp and shared by every row of a test; a test may feed it new lists.
    TaskStore store;
};

} // namespace

TEST_F(HandleKey, ArrowsWalkTheVisibleTasksAndStopAtTheEnds)
{
    // Worked case: with "today" collapsed only c is visible, so down from the hidden a lands on c.
    // With the query "et", beta and zeta match while alpha and gamma do not, so the walk is b, z,
    // and up from the hidden c takes the last, z. With both sections collapsed there is nothing to
    // walk, so the key is not handled and a stays selected.
    const Case cases[] = {
        {"down from nothing selects the first", Key::down, none, true, id("a")},
        {"up from nothing selects the last", Key::up, none, true, id("c")},
        {"down moves one on", Key::down, id("a"), true, id("b")},
        {"down on the last stays", Key::down, id("c"), true, id("c")},
        {"up on the first stays", Key::up, id("a"), true, id("a")},
        {"up moves one back", Key::up, id("c"), true, id("b")},
        {"a selection in a collapsed section starts over", Key::down, id("a"), true, id("c"), {}, none, none,
         {"today"}},
        {"up from a hidden selection takes the last", Key::up, id("a"), true, id("c"), {}, none, none, {"today"}},
        {"a search hides the selection and walks finished hits too", Key::up, id("c"), true, id("z"), {}, none, none,
         {}, View::dates, "et"},
        {"nothing to walk", Key::down, none, false, none, {}, none, none, {}, View::dates, "nothing like it"},
        {"nothing to walk upwards", Key::up, id("a"), false, id("a"), {}, none, none, {"today", "noDate"}},
        {"the completed view walks finished tasks", Key::down, none, true, id("z"), {}, none, none, {},
         View::completed},
    };
    for (const Case &c : cases)
        run(c);
}

TEST_F(HandleKey, SpaceAndDeleteMoveTheSelectionOffTheTask)
{
    // After space or delete, the selection goes to the next visible task, else the previous one,
    // else nothing. Space on a finished task in the completed view writes an update and keeps z.
    // An id that no list holds makes both keys unhandled and leaves the selection as it was.
    const Case cases[] = {
        {"space completes and selects the task below", Key::space, id("a"), true, id("b"), {"complete a"}},
        {"space on the last selects the one above", Key::space, id("c"), true, id("b"), {"complete c"}},
        {"space on the only visible task clears the selection", Key::space, id("c"), true, none, {"complete c"},
         none, none, {"today"}},
        {"space on a hidden task selects the second visible", Key::space, id("c"), true, id("b"), {"complete c"},
         none, none, {"noDate"}},
        {"space on a finished task reopens it and keeps it", Key::space, id("z"), true, id("z"), {"update z"},
         none, none, {}, View::completed},
        {"delete removes and selects the task below", Key::remove, id("a"), true, id("b"), {"remove a"}},
        {"delete works on finished tasks", Key::remove, id("z"), true, none, {"remove z"}, none, none, {},
         View::completed},
        {"a selection no list holds is not handled", Key::space, id("gone"), false, id("gone")},
        {"nor is delete", Key::remove, id("gone"), false, id("gone")},
    };
    for (const Case &c : cases)
        run(c);
}

TEST_F(HandleKey, ReturnOpensTodayTogglesAndEscapeClears)
{
    // Return needs a selection to open the sheet, and ctrl+return also opens finished tasks. t
    // acts only on open tasks. Escape clears the selection only while no sheet is open; with a
    // sheet it returns false and changes nothing, leaving the sheet to handle it.
    const Case cases[] = {
        {"return opens the sheet", Key::enter, id("b"), true, id("b"), {}, none, id("b")},
        {"ctrl+return opens a finished task", Key::cmdEnter, id("z"), true, id("z"), {}, none, id("z"), {},
         View::completed},
        {"return without a selection", Key::enter, none, false, none},
        {"t toggles today and keeps the selection", Key::today, id("c"), true, id("c"), {"toggleToday c"}},
        {"t on a finished task does nothing", Key::today, id("z"), false, id("z"), {}, none, none, {},
         View::completed},
        {"escape clears the selection", Key::escape, id("a"), true, none},
        {"escape with nothing selected", Key::escape, none, false, none},
        {"escape leaves the sheet to close itself", Key::escape, id("a"), false, id("a"), {}, id("a")},
    };
    for (const Case &c : cases)
        run(c);
}

TEST_F(HandleKey, FocusCommandsWorkEvenUnderTheSheetWhichKeepsEverythingElse)
{
    // The two focus commands are handled with or without a sheet and only add a focus request; the
    // selection and the sheet stay as given.
    const Case cases[] = {
        {"ctrl+k asks for the search field", Key::cmdK, none, true, none, {}, none, none, {}, View::dates, {},
         Target::search},
        {"ctrl+n asks for the composer", Key::cmdN, id("a"), true, id("a"), {}, none, none, {}, View::dates, {},
         Target::composer},
        {"ctrl+k under the sheet", Key::cmdK, id("a"), true, id("a"), {}, id("a"), id("a"), {}, View::dates, {},
         Target::search},
    };
    for (const Case &c : cases)
        run(c);
    // With the sheet open on b while a is selected, every other command is unhandled and leaves
    // the selection, the sheet and the calls untouched.
    for (Key key : {Key::up, Key::down, Key::space, Key::enter, Key::cmdEnter, Key::remove, Key::today}) {
        Case c{"under the sheet", key, id("a"), false, id("a"), {}, id("b")};
        run(c);
    }
}

TEST_F(HandleKey, SelectionMovesBeforeTheWriteCompletesAndTheWriteGetsTheTaskAsPressed)
{
    UIState ui;
    FakeTaskActions actions;
    // Completions are held until release(), so the checks below see the window while the write is
    // still out.
    actions.holdCompletions = true;
    MainWindow window(&store, &ui, &actions);
    window.setSelectedId(QStringLiteral("a"));
    EXPECT_TRUE(window.handleKey(Key::space));
    EXPECT_EQ(window.selectedId(), "b") << "the selection waits for nothing";
    EXPECT_EQ(actions.calls, QStringList{"complete a"});
    // The store's lists change (a listener delivers) while the write is out.
    feed(store, openTasks({{.id = "b"}, {.id = "c"}}), store.recentlyDone());
    // The refeed dropped a and kept b selected, so this press completes b and moves the selection
    // on to c.
    EXPECT_TRUE(window.handleKey(Key::space)) << "a second press goes on while the first write is out";
    EXPECT_EQ(actions.calls, (QStringList{"complete a", "complete b"}));
    EXPECT_EQ(window.selectedId(), "c");
    actions.release();

    // Reopening writes "done" false on the finished task as it was.
    window.setView(MainWindow::ListView::completed);
    window.setSelectedId(QStringLiteral("z"));
    EXPECT_TRUE(window.handleKey(Key::space));
    // Exactly one field write is recorded, and it is the reopen.
    ASSERT_EQ(actions.fields.size(), 1);
    EXPECT_EQ(actions.fields[0], (docdb::Map{{"done", false}}));
}

TEST_F(HandleKey, SpaceCompletesARepeatingTaskOnceWhileItsCompletionIsOut)
{
    // The repeating task stays listed until its write lands; selected again
    // and pressed again, it must not add its next occurrence twice.
    QList<MTask> open = openTasks({{.id = "r", .text = "standup", .due = day("2026-03-11")}, {.id = "c"}});
    // A daily rule makes r repeating. The assert confirms repeats() sees it, since otherwise the
    // test would not exercise repetition.
    open[0].repeatRule = QStringLiteral("daily");
    ASSERT_TRUE(open[0].repeats());
    feed(store, open, {});
    UIState ui;
    FakeTaskActions actions;
    actions.holdCompletions = true;
    MainWindow window(&store, &ui, &actions);
    window.setSelectedId(QStringLiteral("r"));
    EXPECT_TRUE(window.handleKey(Key::space));
    // The first press moved the selection off r, so r is selected again by hand.
    window.setSelectedId(QStringLiteral("r"));
    EXPECT_TRUE(window.handleKey(Key::space));
    // The second press while the first completion is held adds no call.
    EXPECT_EQ(actions.calls, QStringList{"complete r"});

    // Once the first write is done, the task can be completed again.
    actions.release();
    // Lets the released completion's result be delivered before r is pressed again.
    QCoreApplication::processEvents();
    window.setSelectedId(QStringLiteral("r"));
    EXPECT_TRUE(window.handleKey(Key::space));
    EXPECT_EQ(actions.calls, (QStringList{"complete r", "complete r"}));
    actions.release();
}
