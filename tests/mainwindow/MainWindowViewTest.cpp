// The main window on the real stores (fed by hand, no database): which body
// it shows, the header rows, the head group, the list's texts, the sections
// as drawn, collapsing, row reuse across deliveries, selection and its
// scrolling, and pictures of each view.
#include "ShellFixture.h"
#include "WindowFixtures.h"

#include "Clock.h"
#include "Composer.h"
#include "EmptyState.h"
#include "InlineAdd.h"
#include "MainWindowView.h"
#include "NoOrgView.h"
#include "AgentMessageCard.h"
#include "AgentMessageList.h"
#include "DayPlanCard.h"
#include "Pictures.h"
#include "ReduceMotion.h"
#include "ReplyField.h"
#include "Segmented.h"
#include "SignedOutPlaceholder.h"
#include "TaskListView.h"
#include "TaskPage.h"
#include "TaskItemView.h"
#include "TaskListModel.h"
#include "TaskSheet.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScreen>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

// Tuesday 2026-03-10 (the theme tests' clock): next Monday is 2026-03-16.
QList<MTask> sampleOpen()
{
    // On the fixture clock's Tuesday 2026-03-10 these four land one per date section: a is due the
    // day before, so it is overdue; b is planned for today; c is due Thursday, so it falls in this
    // week; d has no date. In the tag view, a and b share #eng, d has #ops, and c has no tag.
    return openTasks({
        {.id = "a", .text = "Send the invoice", .due = day("2026-03-09"), .tags = {"eng"}},
        {.id = "b", .text = "Ship the deck", .today = day("2026-03-10"), .tags = {"eng"}},
        {.id = "c", .text = "Book the room", .due = day("2026-03-12")},
        {.id = "d", .text = "Read the doc", .tags = {"ops"}},
    });
}

QList<MTask> sampleDone()
{
    // The single done task makes the header's fraction 1/5, one done out of four open plus one
    // done. The completed view draws it as "Today (1): e".
    return doneTasks({{.id = "e", .text = "Renew the domain", .doneAt = 1773158400000}}); // 2026-03-10 12:00 EDT
}

// Each drawn section as "tab label (count): row ids", collapsed ones marked.
QStringList drawn(const TaskListView &list)
{
    // Builds lines like "Overdue (1): a" or "#eng (2): a b", in the order the model gives its
    // sections, so a test can compare the whole drawing in one expectation.
    QStringList lines;
    const TaskListModel &rows = *list.listModel();
    for (const QString &id : rows.sectionIds()) {
        // Each section's tab is a row of its own, found by its tab key. The label and count come
        // from that row, not from counting the task rows.
        const TaskItem &tab = rows.item(rows.rowOf(TaskListModel::tabKey(id)));
        // The count is the tab's own, so a collapsed section still shows it, for example "Today
        // (1) collapsed", even though its task rows are gone.
        QString line = tab.label + QStringLiteral(" (%1)").arg(tab.count);
        // A collapsed section lists no ids, because its card's rows are not in the model.
        if (tab.collapsed)
            line += QStringLiteral(" collapsed");
        else
            line += QStringLiteral(": ") + rows.rowIds(id).join(QLatin1Char(' '));
        lines.append(line);
    }
    return lines;
}

// What a model reported while it lived: rows changed, inserted, removed,
// and the reorders.
struct RowTally
{
    // Counts only signals sent after construction. A test creates it just before the change it
    // wants to measure.
    explicit RowTally(QAbstractItemModel *model)
    {
        // dataChanged gives an inclusive range, so a single changed row at 2..2 counts as 2 - 2 +
        // 1 = 1.
        QObject::connect(model, &QAbstractItemModel::dataChanged, &context,
                         [this](const QModelIndex &a, const QModelIndex &b) { changed += b.row() - a.row() + 1; });
        // Inserted and removed ranges are inclusive as well. Removing rows 1..4 adds 4.
        QObject::connect(model, &QAbstractItemModel::rowsInserted, &context,
                         [this](const QModelIndex &, int first, int last) { inserted += last - first + 1; });
        QObject::connect(model, &QAbstractItemModel::rowsRemoved, &context,
                         [this](const QModelIndex &, int first, int last) { removed += last - first + 1; });
        // layoutChanged is counted as a reorder and modelReset as a reset. Tests that expect rows
        // to be reused require both counts to stay at zero.
        QObject::connect(model, &QAbstractItemModel::layoutChanged, &context, [this] { ++reorders; });
        QObject::connect(model, &QAbstractItemModel::modelReset, &context, [this] { ++resets; });
    }
    // Every connection uses this object as its context. When the tally is destroyed, Qt drops the
    // connections, so the lambdas never run against a dead tally.
    QObject context;
    int changed = 0, inserted = 0, removed = 0, reorders = 0, resets = 0;
};

// Whether the section's card ends with an add row.
bool hasAddRow(const TaskListView &list, const QString &sectionId)
{
    // A negative row means the key is absent. This is how tests tell which sections end with an
    // add row.
    return list.listModel()->rowOf(TaskListModel::addRowKey(sectionId)) >= 0;
}

// A point inside a row of the list, in the list view's viewport.
QPoint inRow(const TaskListView &list, const QString &key, int x)
{
    // itemRect is in the item view's viewport coordinates, the same space QTest clicks use on that
    // viewport. x is measured from the row's left edge, and y is the row's vertical centre. Tests
    // use x = 20 to hit a tab's label and the list width minus 4 to hit the empty part of the row.
    const QRect rect = list.itemView()->itemRect(key);
    return QPoint(rect.left() + x, rect.center().y());
}

// Tuesday 2026-03-10 09:00 for the test's length; other tests move the clock.
struct TuesdayClock
{
    // Pins the clock before anything reads the day. Sections such as Overdue and This week depend
    // on it.
    TuesdayClock() { Clock::set(QDateTime(QDate(2026, 3, 10), QTime(9, 0))); }
    // Restores the real clock, so later tests in the process do not inherit the pinned Tuesday.
    ~TuesdayClock() { Clock::reset(); }
};

// Lets the nested layouts of rows that wrap settle after a show.
// Leaving sections are deleted later, as the event loop would.
void settle()
{
    // One pass is not enough: each pass can post more layout work, so several rounds are run.
    for (int i = 0; i < 5; ++i) {
        QApplication::processEvents();
        // processEvents alone does not delete objects queued with deleteLater outside a running
        // event loop. Sending DeferredDelete removes leaving sections now, so counts and pointers
        // see them gone.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

class MainWindowViewTest : public ::testing::Test
{
protected:
    // Members are built before SetUp, so the window already exists when the tasks arrive. The feed
    // therefore goes through the same delivery path a live update would.
    void SetUp() override
    {
        feed(shell.tasks, sampleOpen(), sampleDone());
        // Tall enough for every sample section, whatever the test screen's size.
        window->resize(960, 820);
    }
    // Assumes the body is the task page. With another body, page() is null and both helpers must
    // not be used.
    TaskPage *page() const { return window->taskPage(); }
    TaskListView *list() const { return page()->taskList(); }

    // Members are built in declaration order and destroyed in reverse. The clock is set before the
    // window reads it, and it is reset only after the window and shell are gone.
    TuesdayClock clock; // before the window, which takes its day when made
    Shell shell;
    // Declared after the shell, so the window is destroyed first, while the environment it was
    // built from still exists.
    std::unique_ptr<MainWindowView> window = std::make_unique<MainWindowView>(shell.environment());
};

struct BodyCase
{
    const char *name;
    bool signedIn;
    QList<Org> orgs;
    std::optional<QString> selected;
    // The body the window is expected to choose for this sign-in state and org selection.
    MainWindowView::Body body;
};

TEST(MainWindowBody, FollowsSignInAndTheSelectedOrg)
{
    TuesdayClock clock;
    const Org acme{QStringLiteral("o1"), QStringLiteral("Acme"), std::nullopt};
    // Being signed out wins over a remembered org. An id that is not in the member's list ("o2"
    // against only "o1") counts the same as no selection.
    const BodyCase cases[] = {
        {"signed out with a remembered org", false, {acme}, QStringLiteral("o1"), MainWindowView::Body::signedOut},
        {"remembered org not among the member's", true, {acme}, QStringLiteral("o2"), MainWindowView::Body::noOrg},
        {"no org selected", true, {acme}, std::nullopt, MainWindowView::Body::noOrg},
        {"org selected", true, {acme}, QStringLiteral("o1"), MainWindowView::Body::tasks},
    };
    for (const BodyCase &c : cases) {
        // Each case gets a fresh shell and window, so the body is the one chosen at construction,
        // not the result of a switch.
        Shell shell(c.signedIn);
        shell.orgs.setOrgs(c.orgs);
        shell.orgs.setSelectedOrgId(c.selected);
        MainWindowView window(shell.environment());
        EXPECT_EQ(window.body(), c.body) << c.name;
        // Exactly one of the three body getters is non-null, and it matches the chosen body.
        EXPECT_EQ(window.taskPage() != nullptr, c.body == MainWindowView::Body::tasks) << c.name;
        EXPECT_EQ(window.noOrgView() != nullptr, c.body == MainWindowView::Body::noOrg) << c.name;
        EXPECT_EQ(window.signedOutPlaceholder() != nullptr, c.body == MainWindowView::Body::signedOut) << c.name;
        EXPECT_EQ(window.windowTitle(), "Mirvon");
    }

    // The body changes with the store, and the key monitor lives only with
    // the task page on screen.
    Shell shell;
    // Clears the selection before the window is built, so it starts on the no-org body. The next
    // step can then see the body switch live.
    shell.orgs.setSelectedOrgId(std::nullopt);
    MainWindowView window(shell.environment());
    window.show();
    EXPECT_EQ(window.body(), MainWindowView::Body::noOrg);
    // Setting the selection on the store alone swaps the body to the task page, without recreating
    // the window.
    shell.orgs.setSelectedOrgId(QStringLiteral("o1"));
    ASSERT_NE(window.taskPage(), nullptr);
    EXPECT_NE(window.taskPage()->keyMonitor(), nullptr);
    // Hiding the page removes its key monitor. Only a task page on screen reacts to keys.
    window.taskPage()->hide();
    EXPECT_EQ(window.taskPage()->keyMonitor(), nullptr);
}

TEST(MainWindowBody, FirstSizeFitsAShortScreen)
{
    TuesdayClock clock;
    Shell shell;
    MainWindowView window(shell.environment());
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    // The checks below only mean something when the screen is shorter than the usual 820 height.
    // The assertion stops the test from passing vacuously on a tall screen.
    ASSERT_LT(available.height(), 820) << "the offscreen screen is meant to be shorter than the window's usual size";
    // The height leaves 48 pixels of the available height free but never drops below the minimum.
    // A screen 700 tall, for example, allows at most 652.
    EXPECT_LE(window.height(), available.height() - 48);
    EXPECT_GE(window.height(), window.minimumHeight());
    // Room beside it for the frame's borders.
    EXPECT_EQ(window.width(), std::min(960, available.width() - 16));
}

TEST(MainWindowBody, SignedOutPlaceholderOpensTheSignInWindow)
{
    TuesdayClock clock;
    Shell shell(false);
    QStringList built;
    // The factory records each build. The test can then check that the click built the sign-in
    // window exactly once.
    shell.router.registerWindow(QStringLiteral("signin"), [&]() -> QWidget * {
        built.append(QStringLiteral("signin"));
        return new QWidget;
    });
    MainWindowView window(shell.environment());
    window.resize(760, 480);
    window.show();
    SignedOutPlaceholder *placeholder = window.signedOutPlaceholder();
    ASSERT_NE(placeholder, nullptr);
    QTest::mouseClick(placeholder->signInButton(), Qt::LeftButton);
    EXPECT_EQ(built, QStringList{"signin"});
    EXPECT_TRUE(shell.router.isOpen(QStringLiteral("signin")));
    // Deletes the window the router built, so it does not outlive the test.
    delete shell.router.window(QStringLiteral("signin"));

    // Takes a 760-wide picture of the placeholder, which also checks that no child spills out of
    // its parent.
    picture(window, QStringLiteral("signed-out"), 760);
}

TEST_F(MainWindowViewTest, HeaderRowsCountOpenAndDoneTasks)
{
    // "Mine" counts the four open tasks. Done tasks are not included.
    EXPECT_EQ(page()->scopeControl()->options().at(0).label, "Mine (4)");
    // The fraction is done over all: 1 done of 4 open + 1 done = 1/5.
    EXPECT_EQ(page()->quarterLabel()->text(), "Q1 2026 \u00B7 1/5 done");
    feed(shell.tasks, {}, {});
    EXPECT_EQ(page()->scopeControl()->options().at(0).label, "Mine (0)");
    // With no tasks at all, the fraction is dropped rather than shown as 0/0.
    EXPECT_EQ(page()->quarterLabel()->text(), "Q1 2026");
    // Quarter 2 of 2026 with 3 open and 1 done gives 1 of 3 + 1 = "1/4 done".
    EXPECT_EQ(TaskPage::quarterText(2, 2026, 3, 1), "Q2 2026 \u00B7 1/4 done");
}

struct AwayCase
{
    const char *name;
    std::function<void(MainWindow &)> leave, back;
    QList<MTask> openWhileAway; // delivered while the head group is hidden
    QString summaryAfter;
};

// The head group is hidden, not removed: the same widgets come back, showing
// what changed meanwhile, with nothing typed and no reply open, as new ones
// would be.
// A head group that comes back comes back as a new one would: its day-plan
// card enters again.
// Motion on for one test, then back to what the tests before had: the
// suite runs with Reduce Motion pinned on, and the tests after it in the
// same process count on that.
struct MotionOn
{
    // The member initializer for before runs ahead of this body, so the previous setting is saved
    // before the override turns motion on.
    MotionOn() { ReduceMotion::setOverride(false); }
    ~MotionOn() { ReduceMotion::setOverride(before); }
    const bool before = ReduceMotion::isOn();
};

TEST_F(MainWindowViewTest, TheDayPlanCardEntersAgainWhenTheHeadGroupComesBack)
{
    const MotionOn motion;
    // The day-plan card is treated as entering while any of its children carries a graphics
    // effect.
    const auto entering = [this] {
        const QList<QWidget *> parts = page()->dayPlanCard()->findChildren<QWidget *>();
        return std::any_of(parts.cbegin(), parts.cend(), [](QWidget *part) { return part->graphicsEffect(); });
    };
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // Waits for the first entrance to end. The later check can then only see a new entrance.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !entering(); }, 5000)) << "the first entrance ends";
    // A search hides the head group and clearing the query shows it again. The check below is
    // whether showing it again replays the entrance.
    window->model()->setQuery(QStringLiteral("deck"));
    settle();
    window->model()->setQuery(QString());
    settle();
    EXPECT_TRUE(entering());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !entering(); }, 5000));
}

TEST_F(MainWindowViewTest, HeadGroupIsKeptHiddenInTheCompletedViewAndWhileSearching)
{
    window->show();
    const QList<MTask> open = sampleOpen();
    // In the completed case only c and d are open while away, so the summary drops to "2 open,
    // nothing due today". Since removing a and b clears the due-today count, those two are the "2
    // due today" the search case returns to.
    const AwayCase cases[] = {
        {"completed view and back", [](MainWindow &m) { m.setView(MainWindow::ListView::completed); },
         [](MainWindow &m) { m.setView(MainWindow::ListView::dates); }, {open[2], open[3]},
         "2 open, nothing due today"},
        {"search and cleared", [](MainWindow &m) { m.setQuery(QStringLiteral("deck")); },
         [](MainWindow &m) { m.setQuery(QString()); }, open, "4 open, 2 due today"},
    };
    // QPointer becomes null if its widget is deleted. This lets the test prove the widgets were
    // hidden and reused, not rebuilt.
    QPointer<QWidget> head = page()->headGroup();
    ASSERT_NE(head, nullptr);
    QPointer<AgentMessageList> messages = page()->messages();
    QPointer<DayPlanCard> dayPlan = page()->dayPlanCard();
    QPointer<Composer> composer = page()->composer();
    ASSERT_TRUE(messages && dayPlan && composer);
    EXPECT_EQ(dayPlan->summaryText(), "4 open, 2 due today");
    for (const AwayCase &c : cases) {
        // Leaves half-typed text in the composer and in a reply before going away. Coming back
        // must show both cleared, as new widgets would be.
        composer->field()->setText(QStringLiteral("half typed"));
        // The card for m1 can be absent on the first pass. The inbox's mock messages are loaded
        // during the pass, so the reply is started only when the card exists.
        if (AgentMessageCard *card = messages->card(QStringLiteral("m1"))) {
            card->startReply();
            card->replyField()->setPlainText(QStringLiteral("half a reply"));
        }
        c.leave(*window->model());
        settle();
        ASSERT_TRUE(head && messages && dayPlan && composer) << c.name << ": hidden, not removed";
        EXPECT_FALSE(head->isVisible()) << c.name;
        // Delivers new open tasks while the head group is hidden. The counts after return must
        // reflect them.
        feed(shell.tasks, c.openWhileAway, sampleDone());
        shell.inbox.loadMock();
        c.back(*window->model());
        settle();
        ASSERT_TRUE(head && messages && dayPlan && composer) << c.name;
        EXPECT_EQ(page()->headGroup(), head.data()) << c.name;
        EXPECT_EQ(page()->dayPlanCard(), dayPlan.data()) << c.name;
        EXPECT_EQ(page()->composer(), composer.data()) << c.name;
        EXPECT_EQ(page()->messages(), messages.data()) << c.name;
        EXPECT_TRUE(head->isVisible()) << c.name;
        EXPECT_EQ(dayPlan->summaryText(), c.summaryAfter) << c.name;
        EXPECT_EQ(page()->scopeControl()->options().at(0).label,
                  QStringLiteral("Mine (%1)").arg(c.openWhileAway.size())) << c.name;
        EXPECT_EQ(composer->field()->text(), "") << c.name;
        ASSERT_EQ(messages->visibleMessages().size(), 1) << c.name;
        AgentMessageCard *card = messages->card(QStringLiteral("m1"));
        ASSERT_NE(card, nullptr) << c.name;
        EXPECT_TRUE(card->isVisible()) << c.name;
        EXPECT_FALSE(card->replying()) << c.name;
        EXPECT_EQ(card->draft(), "") << c.name;
    }

    // A query of only spaces and tabs counts as no search, so the head group stays.
    window->model()->setQuery(QStringLiteral("  \t"));
    EXPECT_TRUE(head->isVisible()) << "blanks are no search";
    window->model()->setQuery(QStringLiteral("deck"));
    EXPECT_FALSE(head->isVisible());
    // A search draws a single Results section, without an add row.
    EXPECT_EQ(drawn(*list()), QStringList{"Results (1): b"});
    EXPECT_FALSE(hasAddRow(*list(), "results"));
}

TEST(MainWindowList, ShowsLoadingThenTheErrorOnlyBeforeTheFirstSnapshot)
{
    TuesdayClock clock;
    Shell shell;
    MainWindowView window(shell.environment());
    TaskListView *list = window.taskPage()->taskList();
    ASSERT_NE(list->message(), nullptr);
    // Before any snapshot the list shows a loading message, and the head group is already there.
    EXPECT_EQ(list->message()->text(), "Loading your tasks\u2026");
    EXPECT_NE(window.taskPage()->headGroup(), nullptr) << "the head group shows while loading";

    // A failure before the first successful snapshot replaces the loading text with the error and
    // hides the item view.
    shell.tasks.applyOpenSnapshot(StoreFixtures::failure(QStringLiteral("permission denied")));
    settleDeliveries();
    ASSERT_NE(list->message(), nullptr);
    EXPECT_EQ(list->message()->text(), "Couldn't load tasks: permission denied");
    EXPECT_TRUE(list->listModel()->sectionIds().isEmpty());
    EXPECT_FALSE(list->itemView()->isVisibleTo(list));

    feed(shell.tasks, sampleOpen());
    // After a successful load, a failing snapshot leaves loaded() true, shows no message and keeps
    // the last four sections.
    shell.tasks.applyOpenSnapshot(StoreFixtures::failure(QStringLiteral("later failure")));
    settleDeliveries();
    ASSERT_TRUE(shell.tasks.loaded());
    EXPECT_EQ(list->message(), nullptr) << "a later error is not shown";
    EXPECT_EQ(list->listModel()->sectionIds().size(), 4);

    feed(shell.tasks, {}, {});
    // A successful but empty delivery shows the empty state instead of a message.
    EXPECT_TRUE(list->emptyState()->isVisibleTo(list));
}

TEST_F(MainWindowViewTest, DrawsEachViewsSectionsWithTheirAddRows)
{
    // The sample's four date sections, one task each. Overdue has no add row, while Today does.
    EXPECT_EQ(drawn(*list()), (QStringList{"Overdue (1): a", "Today (1): b", "This week (1): c", "No date (1): d"}));
    EXPECT_FALSE(hasAddRow(*list(), "overdue"));
    EXPECT_TRUE(hasAddRow(*list(), "today"));

    window->model()->setView(MainWindow::ListView::tags);
    EXPECT_EQ(drawn(*list()), (QStringList{"#eng (2): a b", "#ops (1): d", "No tag (1): c"}));
    // Every tag section, including "No tag", ends with an add row.
    for (const QString &id : list()->listModel()->sectionIds())
        EXPECT_TRUE(hasAddRow(*list(), id)) << id.toStdString();

    window->model()->setView(MainWindow::ListView::completed);
    EXPECT_EQ(drawn(*list()), QStringList{"Today (1): e"});
    // The completed view offers no add row.
    EXPECT_FALSE(hasAddRow(*list(), list()->listModel()->sectionIds().at(0)));
}

TEST(MainWindowList, DrawsTheSampleDataAsTheModelSectionsIt)
{
    TuesdayClock clock;
    Shell shell;
    shell.tasks.loadMock();
    MainWindowView window(shell.environment());
    TaskListView *list = window.taskPage()->taskList();
    for (MainWindow::ListView view : {MainWindow::ListView::dates, MainWindow::ListView::tags,
                                      MainWindow::ListView::completed}) {
        // The expected lines are built from the model's sections in the same format drawn() uses.
        // The drawing must match the model for the mock data in each view.
        window.model()->setView(view);
        const QList<MainWindow::Section> sections = window.model()->sections();
        ASSERT_FALSE(sections.isEmpty());
        QStringList expected;
        for (const MainWindow::Section &section : sections)
            expected.append(section.label + QStringLiteral(" (%1): ").arg(section.items.size())
                            + MainWindow::sectionTaskIds(section).join(QLatin1Char(' ')));
        EXPECT_EQ(drawn(*list), expected);
    }
}

TEST_F(MainWindowViewTest, TabCollapsesAndExpandsItsCardAndTheStateOutlivesAViewSwitch)
{
    window->show();
    settle();
    const QString tab = TaskListModel::tabKey("today");
    QWidget *rows = list()->itemView()->viewport();
    // Records the content height with Today open. Collapsing must shrink it, and expanding must
    // restore it exactly.
    const int height = list()->itemView()->contentHeight();
    // A click 20 pixels into the tab row lands on the tab itself and toggles the section.
    QTest::mouseClick(rows, Qt::LeftButton, {}, inRow(*list(), tab, 20));
    EXPECT_TRUE(window->model()->collapsed().contains("today"));
    EXPECT_EQ(drawn(*list()).at(1), "Today (1) collapsed") << "the tab stays, with its count";
    EXPECT_LT(list()->itemView()->contentHeight(), height) << "the card's rows are gone";
    // A collapsed section's task rows have no rectangle.
    EXPECT_TRUE(list()->rowRect("b").isEmpty());

    // A round trip through the tag view leaves Today collapsed. The collapsed set is kept in the
    // window model, not in the drawn rows.
    window->model()->setView(MainWindow::ListView::tags);
    window->model()->setView(MainWindow::ListView::dates);
    EXPECT_EQ(drawn(*list()).at(1), "Today (1) collapsed");
    QTest::mouseClick(rows, Qt::LeftButton, {}, inRow(*list(), tab, 20));
    EXPECT_EQ(drawn(*list()).at(1), "Today (1): b");
    EXPECT_FALSE(window->model()->collapsed().contains("today"));
    EXPECT_EQ(list()->itemView()->contentHeight(), height);

    // A click beside the tab, on the row's empty part, toggles nothing.
    QTest::mouseClick(rows, Qt::LeftButton, {}, inRow(*list(), tab, list()->width() - 4));
    EXPECT_FALSE(window->model()->collapsed().contains("today"));
}

TEST_F(MainWindowViewTest, ACollapsingCardLeavesAsOneWhileItsSpaceClosesAndComesBackFromAbove)
{
    const MotionOn motion;
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    settle();
    TaskItemView *rows = list()->itemView();
    // Waits for any leaving animation from the first show to finish. The count checked next then
    // belongs to the collapse alone.
    ASSERT_TRUE(QTest::qWaitFor([&] { return rows->leavingRows() == 0; }, 5000));
    const int open = rows->contentHeight();
    const QString tab = TaskListModel::tabKey("today");
    QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, inRow(*list(), tab, 20));
    ASSERT_TRUE(window->model()->collapsed().contains("today"));
    EXPECT_EQ(rows->leavingRows(), 1) << "the card leaves as one picture";
    // Right after the click, the content is still taller than the open height minus the tab's
    // height. The card's space closes over time rather than at once.
    EXPECT_GT(rows->contentHeight(), open - rows->itemRect(tab).height()) << "its space closes, not at once";
    EXPECT_TRUE(QTest::qWaitFor([&] { return rows->leavingRows() == 0; }, 5000));
    const int collapsed = rows->contentHeight();
    EXPECT_LT(collapsed, open);

    QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, inRow(*list(), tab, 20));
    // On reopening, the card's "group" value starts below 1 and rises to 1 as it comes in. The
    // content height jumps straight back to the open height.
    EXPECT_LT(rows->value(QStringLiteral("group"), "today"), 1) << "the card comes in";
    EXPECT_EQ(rows->contentHeight(), open) << "opening shows the rows' space at once";
    EXPECT_TRUE(QTest::qWaitFor([&] { return rows->value(QStringLiteral("group"), "today") == 1; }, 5000));
}

TEST_F(MainWindowViewTest, ADeliveryChangesOnlyTheRowsOfWhatChangedAndKeepsTheAddField)
{
    window->show();
    // Makes the window active so the add field can actually take keyboard focus.
    QApplication::setActiveWindow(window.get());
    InlineAdd *add = list()->beginInlineAdd("today");
    ASSERT_NE(add, nullptr);
    // beginInlineAdd returns null for a section without an add row.
    EXPECT_EQ(list()->beginInlineAdd("overdue"), nullptr) << "overdue has no add row";
    QTest::keyClicks(add->field(), "call mum");
    ASSERT_TRUE(add->field()->hasFocus());

    QList<MTask> open = sampleOpen();
    open[0].text = QStringLiteral("Send the invoice today");
    // Created after the typing and before the delivery, so it counts only what this delivery
    // reports.
    auto delivery = std::make_unique<RowTally>(list()->listModel());
    feed(shell.tasks, open, sampleDone());
    // Only a's text changed, so exactly one row reports a change. Nothing is inserted, removed,
    // reordered or reset, which keeps the add field's row and its focus.
    EXPECT_EQ(delivery->changed, 1) << "one task changed, one row";
    EXPECT_EQ(delivery->inserted + delivery->removed + delivery->reorders + delivery->resets, 0);
    EXPECT_EQ(list()->itemView()->taskPainter("a")->task().text, "Send the invoice today");
    // The same InlineAdd object remains, still editing, with its text and focus.
    EXPECT_EQ(list()->inlineAdd("today"), add);
    EXPECT_TRUE(add->editing());
    EXPECT_EQ(add->field()->text(), "call mum");
    EXPECT_TRUE(add->field()->hasFocus());

    // A search inserts and removes rows; clearing it brings the same rows back.
    window->model()->setQuery(QStringLiteral("the"));
    EXPECT_EQ(drawn(*list()), QStringList{"Results (5): a b c d e"});
    RowTally narrowing(list()->listModel());
    window->model()->setQuery(QStringLiteral("deck"));
    EXPECT_EQ(drawn(*list()), QStringList{"Results (1): b"});
    // Narrowing to "deck" removes four rows (a, c, d, e) and keeps b's row and the tab.
    EXPECT_EQ(narrowing.removed, 4) << "the other hits' rows";
    EXPECT_EQ(narrowing.inserted + narrowing.resets, 0) << "the hit's row and the tab stay";
    window->model()->setQuery({});
    EXPECT_EQ(drawn(*list()), (QStringList{"Overdue (1): a", "Today (1): b", "This week (1): c", "No date (1): d"}));
    // Today's add row left with the search, so clearing the query brings sections back without the
    // old field.
    EXPECT_EQ(list()->inlineAdd("today"), nullptr) << "the field went with its row";
}

TEST_F(MainWindowViewTest, ClickSelectsTheRowAndTitleClickAlsoOpensIt)
{
    window->show();
    settle();
    QWidget *rows = list()->itemView()->viewport();
    // A click 2 pixels into c's row misses its title. It selects c without opening the sheet.
    QTest::mouseClick(rows, Qt::LeftButton, {}, inRow(*list(), "c", 2));
    EXPECT_EQ(window->model()->selectedId(), "c");
    EXPECT_EQ(list()->itemView()->selectedKey(), "c");
    // Under Reduce Motion the selection value reaches 1 immediately instead of animating.
    EXPECT_EQ(list()->itemView()->taskState("c").selection, 1) << "at once under Reduce Motion";
    EXPECT_EQ(window->sheet(), nullptr);

    const QRect row = list()->itemView()->itemRect("d");
    const QRectF title = list()->itemView()->taskPainter("d")->geometry(row.width()).title;
    // The row has a divider above its painted part.
    const QPoint onTitle = row.topLeft() + QPoint(int(title.left()) + 4, 1 + int(title.center().y()));
    QTest::mouseClick(rows, Qt::LeftButton, {}, onTitle);
    EXPECT_EQ(window->model()->selectedId(), "d");
    EXPECT_EQ(window->model()->openTaskId(), "d");
    ASSERT_NE(window->sheet(), nullptr);
    EXPECT_TRUE(window->sheet()->isVisible());
    // Selecting d clears c's selection value back to 0.
    EXPECT_EQ(list()->itemView()->taskState("c").selection, 0);
}

// Tasks "t0" … "tN-1" named "Task 0" …; dated ones are due on the first
// eight days of March, all overdue on the test's Tuesday.
QList<MTask> numberedTasks(int count, bool dated)
{
    QList<MTask> tasks;
    for (int i = 0; i < count; ++i) {
        TaskSpec spec{.id = QStringLiteral("t%1").arg(i), .text = QStringLiteral("Task %1").arg(i)};
        if (dated)
            spec.due = QStringLiteral("2026-03-0%1").arg(1 + i % 8);
        tasks.append(makeTask(spec));
    }
    return tasks;
}

TEST(MainWindowList, SelectionScrollsItsRowToTheCentre)
{
    TuesdayClock clock;
    Shell shell;
    feed(shell.tasks, numberedTasks(40, false));
    MainWindowView window(shell.environment());
    // Forty rows in a 480-high window overflow, so the list scrolls.
    window.resize(900, 480);
    window.show();
    settle();
    QScrollArea *scroll = window.taskPage()->scrollArea();
    EXPECT_EQ(scroll->verticalScrollBar()->value(), 0);

    window.model()->setSelectedId(QStringLiteral("t20"));
    TaskListView *list = window.taskPage()->taskList();
    // Maps the row's centre into the scroll area's viewport, where the selection should centre it.
    auto centre = [&] { return list->mapTo(scroll->viewport(), list->rowRect("t20").center()).y(); };
    // A tolerance of one pixel allows for integer halving of odd viewport heights.
    EXPECT_NEAR(centre(), scroll->viewport()->height() / 2, 1) << "at once under Reduce Motion";

    const int before = centre();
    window.model()->setSelectedId(std::nullopt);
    // Clearing the selection leaves the scroll position where it was.
    EXPECT_EQ(centre(), before) << "clearing scrolls nothing";
}

// An edit that takes the selected task to another section (here: its due day
// removed, so it leaves the overdue section at the top for the undated one at
// the end) keeps its row in view, unless the member had scrolled away from it.
TEST(MainWindowList, ASelectedRowThatMovesStaysInViewUnlessScrolledAwayFrom)
{
    struct Case
    {
        const char *name;
        bool scrolledAway;
    };
    for (const Case &c : {Case{"in view", false}, Case{"scrolled away from", true}}) {
        SCOPED_TRACE(c.name);
        TuesdayClock clock;
        Shell shell;
        // All forty tasks are dated and overdue, so t2 starts in the top section, which the
        // selection keeps in view.
        QList<MTask> many = numberedTasks(40, true);
        feed(shell.tasks, many);
        MainWindowView window(shell.environment());
        window.resize(900, 480);
        window.show();
        settle();
        QScrollArea *scroll = window.taskPage()->scrollArea();
        TaskListView *list = window.taskPage()->taskList();
        auto rowInViewport = [&] {
            const QRect row = list->rowRect(QStringLiteral("t2"));
            return QRect(list->mapTo(scroll->viewport(), row.topLeft()), row.size());
        };
        window.model()->setSelectedId(QStringLiteral("t2"));
        settle();
        ASSERT_TRUE(scroll->viewport()->rect().contains(rowInViewport()));
        if (c.scrolledAway) {
            // Scrolling to half the range moves t2 out of the viewport. This case then checks that
            // a manual scroll is respected.
            scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum() / 2);
            settle();
            ASSERT_FALSE(scroll->viewport()->rect().intersects(rowInViewport()));
        }
        const int scrolledTo = scroll->verticalScrollBar()->value();
        const int rowBefore = list->rowRect(QStringLiteral("t2")).top();

        // Dropping t2's due date moves it to the No date section at the end, further down than a
        // viewport's height, as the next assertion requires.
        many[2].dueDate.reset();
        feed(shell.tasks, many);
        settle();
        ASSERT_GT(list->rowRect(QStringLiteral("t2")).top(), rowBefore + scroll->viewport()->height())
            << "the row did not move out of view";
        if (c.scrolledAway) {
            // When the member had scrolled away, the move does not scroll the list.
            EXPECT_EQ(scroll->verticalScrollBar()->value(), scrolledTo);
        } else {
            // Otherwise the list scrolls so the moved row is fully inside the viewport again.
            EXPECT_TRUE(scroll->viewport()->rect().contains(rowInViewport()))
                << "row at " << rowInViewport().top() << " in a viewport of " << scroll->viewport()->height()
                << ", scrolled from " << scrolledTo << " to " << scroll->verticalScrollBar()->value() << " of "
                << scroll->verticalScrollBar()->maximum();
        }
    }
}

TEST(MainWindowPictures, EachViewWithTheSampleData)
{
    TuesdayClock clock;
    Shell shell;
    shell.tasks.loadMock();
    shell.drafts.loadMock();
    shell.inbox.loadMock();
    MainWindowView window(shell.environment());
    // The window is made tall so most rows fall inside the grabbed picture.
    window.resize(960, 1400);
    window.show();
    TaskListView *list = window.taskPage()->taskList();
    TaskItemView *rows = list->itemView();
    // A row's rectangle in the window's picture.
    auto inWindow = [&](const QRect &rect) { return QRect(rows->viewport()->mapTo(&window, rect.topLeft()), rect.size()); };
    for (MainWindow::ListView view : {MainWindow::ListView::dates, MainWindow::ListView::tags,
                                      MainWindow::ListView::completed}) {
        window.model()->setView(view);
        settle();
        const QString name = QStringLiteral("view %1").arg(int(view));
        const QImage image = window.grab().toImage();
        expectNothingCutOff(window, name);
        // The list keeps inside the column, the column inside the window.
        EXPECT_LE(list->mapTo(&window, QPoint(list->width(), 0)).x(), window.width()) << name.toStdString();
        int checked = 0;
        for (const TaskItem &item : rows->itemModel()->items()) {
            // Only task rows are checked. Tabs and add rows are skipped.
            if (item.kind != TaskItem::Kind::task || !rows->isVisible())
                continue;
            const QRect rect = inWindow(rows->itemRect(item.key));
            // Rows come in order, so the first row below the picture ends the scan.
            if (rect.bottom() >= image.height())
                break;
            const TaskRowPainter::Geometry &g = rows->taskPainter(item.key)->geometry(rect.width());
            // Divided rows paint one pixel lower, below their divider, so the title box is shifted
            // by that line.
            const QRect title = g.title.toRect().translated(rect.topLeft() + QPoint(0, rows->divided(rows->itemModel()->rowOf(item.key)) ? 1 : 0));
            const QColor ink = PictureChecks::inkIn(image, title, Theme::surface());
            // 4.5:1 is the WCAG contrast minimum for normal text, here measured against the
            // surface colour.
            EXPECT_GE(PictureChecks::contrast(ink, Theme::surface()), 4.5) << item.task->text.toStdString();
            ++checked;
        }
        // Fails when no row was checked, so a hidden or empty view cannot pass by default.
        EXPECT_GT(checked, 0) << name.toStdString();
    }

    // Back in the date view: the add rows read "Add task" in the muted
    // colour, not in ink; a selected row carries the accent's tint.
    window.model()->setView(MainWindow::ListView::dates);
    window.model()->selectTask(shell.tasks.open().at(0).id);
    settle();
    const QImage image = window.grab().toImage();
    // value(1) gives the second section's id, or an empty one when there is only one section. The
    // emptiness check below catches the empty case.
    const QString addRow = list->listModel()->sectionIds().value(1);
    const QRect add = inWindow(rows->itemRect(TaskListModel::addRowKey(addRow)));
    ASSERT_FALSE(add.isEmpty()) << addRow.toStdString();
    // Skips the row's first 20 pixels and a pixel at its top and bottom edges, so only the label's
    // area is sampled.
    const QColor label = PictureChecks::inkIn(image, add.adjusted(20, 2, 0, -1), Theme::surface());
    // The label's colour is closer to muted than to ink.
    EXPECT_LT(PictureChecks::contrast(label, Theme::muted()), PictureChecks::contrast(label, Theme::ink())) << "drawn in the muted colour";
    const QRect selected = inWindow(rows->itemRect(shell.tasks.open().at(0).id));
    // Samples 60 pixels in from the right and 3 up from the bottom, away from the text, where only
    // the selection fill is drawn.
    const QColor fill = image.pixelColor(selected.right() - 60, selected.bottom() - 3);
    EXPECT_NE(fill.rgb(), Theme::surface().rgb()) << "the selection's fill";
    // A larger blue-minus-red than the surface's shows the fill leans toward the accent.
    EXPECT_GT(fill.blueF() - fill.redF(), Theme::surface().blueF() - Theme::surface().redF()) << "tinted with the accent";

    // Opening the task shows the sheet, which must also keep every child inside its parent.
    window.model()->openTask(shell.tasks.open().at(0).id);
    ASSERT_NE(window.sheet(), nullptr);
    settle();
    expectNothingCutOff(*window.sheet(), QStringLiteral("sheet"));
}

} // namespace
