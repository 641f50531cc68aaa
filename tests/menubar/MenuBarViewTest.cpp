// The popover's column over the stores' states: which content shows, the
// header's summary, the sections and their texts, the "more" link, the quick
// add field, the footer; and the drop-down window's placement and toggling.
#include "AgentMessageList.h"
#include "Clock.h"
#include "NoOrgView.h"
#include "HandButton.h"
#include "MenuBarPopover.h"
#include "MenuBarView.h"
#include "MessageStore.h"
#include "OrgStore.h"
#include "PopoverDayLists.h"
#include "StoreFixtures.h"
#include "SymbolButton.h"
#include "TaskItemModel.h"
#include "TaskItemView.h"
#include "TaskStore.h"
#include "TestAuth.h"
#include "UserDefaults.h"
#include "WindowRouter.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "TextPrinting.h"

#include <gtest/gtest.h>

using namespace StoreFixtures;
using Content = MenuBarView::Content;

namespace {

// Tuesday 10 March 2026, the theme tests' pinned day.
const QString today = QStringLiteral("2026-03-10");

// Each task gets the text "Task <id>" and order 1.0, so the rows' order cannot come from differing
// order values.
docdb::DocumentSnapshot task(const QString &id, docdb::Map fields)
{
    fields.insert("text", "Task " + id);
    fields.insert("order", 1.0);
    return doc(id, fields);
}

docdb::DocumentSnapshot overdueTask(const QString &id)
{
    // Due 2026-03-02, eight days before the pinned today, so it lands in OVERDUE.
    return task(id, {{"dueDate", "2026-03-02"}});
}

docdb::DocumentSnapshot todayTask(const QString &id)
{
    return task(id, {{"todayDate", today}});
}

docdb::DocumentSnapshot doneTodayTask(const QString &id)
{
    // doneAt is the clock's current instant in milliseconds, so the task counts as finished today
    // in the header.
    const qint64 nine = Clock::now().toMSecsSinceEpoch();
    return task(id, {{"done", true}, {"doneAt", nine}});
}

// Keys of the model's items, in row order.
QStringList rowIds(const TaskItemView *rows)
{
    QStringList ids;
    for (const TaskItem &item : rows->itemModel()->items())
        ids.append(item.key);
    return ids;
}

class MenuBarViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The US English locale fixes the date label's wording, for example "Tuesday, Mar 10".
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        ASSERT_TRUE(defaults.isValid());
        // Defaults go to a file in the temporary directory, which is removed with the fixture.
        UserDefaults::useFile(defaults.filePath("defaults.json"));
        // Each registered factory builds a bare widget named after its id and keeps it in windows,
        // so TearDown can delete every window the router opened.
        for (const QString &id : {QStringLiteral("main"), QStringLiteral("signin"), QStringLiteral("settings")})
            router.registerWindow(id, [this, id] {
                auto *w = new QWidget;
                w->setObjectName(id);
                windows.append(w);
                return w;
            });
        // opened records the ids the router reports, in order, for the tests to compare.
        QObject::connect(&router, &WindowRouter::opened, [this](const QString &id) { opened.append(id); });
    }
    void TearDown() override
    {
        // The view is dropped before the router's windows are deleted, and the clock is set back
        // to 10 March 09:00 so a test that moved it does not affect the next.
        view.reset();
        qDeleteAll(windows);
        Clock::set(QDateTime(QDate(2026, 3, 10), QTime(9, 0)));
    }

    // The environment holds raw pointers to the fixture's members, so any view built from it must
    // not outlive the fixture.
    AppEnvironment environment()
    {
        AppEnvironment env;
        env.auth = &auth.service;
        env.orgs = &orgs;
        env.tasks = &tasks;
        env.inbox = &inbox;
        env.router = &router;
        return env;
    }

    // Signed in, in org "a" of two, the view built.
    MenuBarView &signedInView()
    {
        // The org name "R&D Lab" is there for the footer menu's ampersand check.
        auth.signIn("uid-ana", "ana@northwind.example", "Ana");
        orgs.setOrgs({{"a", "Acme", std::nullopt}, {"b", "R&D Lab", std::nullopt}});
        orgs.setSelectedOrgId(QStringLiteral("a"));
        view = std::make_unique<MenuBarView>(environment());
        view->show();
        return *view;
    }

    QTemporaryDir defaults;
    TestAuth auth;
    OrgStore orgs;
    TaskStore tasks;
    MessageStore inbox;
    WindowRouter router;
    QStringList opened;
    QList<QWidget *> windows;
    std::unique_ptr<MenuBarView> view;
};

// Trace of the rules: signed out wins even while loading; a load with no orgs yet shows loading,
// but a reload with orgs already listed keeps main; once loaded, main needs a selected id that is
// in the list, otherwise noOrg.
TEST(MenuBarViewRules, ContentByTheFirstRuleThatHolds)
{
    const QList<Org> none;
    const QList<Org> two{{"a", "Acme", std::nullopt}, {"b", "Birch", std::nullopt}};
    struct Case
    {
        const char *name;
        bool signedIn;
        bool loading;
        QList<Org> orgs;
        std::optional<QString> selected;
        Content expected;
    } cases[] = {
        {"signed out, whatever else", false, true, two, "a", Content::signedOut},
        {"first load of the orgs", true, true, none, std::nullopt, Content::loading},
        {"a reload with orgs listed", true, true, two, "a", Content::main},
        {"no org at all", true, false, none, std::nullopt, Content::noOrg},
        {"orgs but none selected", true, false, two, std::nullopt, Content::noOrg},
        {"selected id not listed", true, false, two, "gone", Content::noOrg},
        {"a listed org selected", true, false, two, "b", Content::main},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MenuBarView::contentFor(c.signedIn, c.loading, c.orgs, c.selected), c.expected);
    }
}

TEST(MenuBarViewRules, SummaryMoreLinkAndDate)
{
    struct Case
    {
        int left, done;
        const char *text;
    } cases[] = {
        {3, 0, "3 left today"},
        {3, 2, "3 left · 2 done"},
        {0, 0, "Nothing planned yet"},
        {0, 4, "All done · 4 finished"},
        {1200, 0, "1200 left today"}, // plain digits, no grouping
    };
    // With nothing left, the text depends on whether any task was done: 0 and 0 gives "Nothing
    // planned yet", 0 and 4 gives "All done · 4 finished".
    for (const Case &c : cases)
        EXPECT_EQ(MenuBarView::summaryText(c.left, c.done).toStdString(), c.text);

    // moreText counts the messages beyond the first one shown, so 3 gives "2 more", and 0 or 1
    // gives an empty string.
    EXPECT_EQ(MenuBarView::moreText(0), QString());
    EXPECT_EQ(MenuBarView::moreText(1), QString());
    EXPECT_EQ(MenuBarView::moreText(3), QStringLiteral("2 more from your agents in Mirvon →"));

    const QDate day(2026, 3, 10);
    EXPECT_EQ(MenuBarView::dateText(day, QLocale(QLocale::English, QLocale::UnitedStates)),
              QStringLiteral("Tuesday, Mar 10"));
    EXPECT_EQ(MenuBarView::dateText(day, QLocale(QLocale::German, QLocale::Germany)), QStringLiteral("Dienstag, 10. März"));
}

TEST_F(MenuBarViewTest, ContentFollowsSignInAndTheOrgSelection)
{
    // Built with no one signed in, so the first content is the sign-in prompt.
    view = std::make_unique<MenuBarView>(environment());
    view->show();
    EXPECT_EQ(view->content(), Content::signedOut);
    EXPECT_TRUE(view->page(Content::signedOut)->isVisible());
    EXPECT_FALSE(view->page(Content::main)->isVisible());

    // Return on the prompt presses "Sign in": the sign-in window opens and is brought forward.
    QSignalSpy left(view.get(), &MenuBarView::windowOpened);
    // The key goes to the view itself; the router records "signin", and windowOpened fires once.
    QTest::keyClick(view.get(), Qt::Key_Return);
    EXPECT_EQ(opened, QStringList{"signin"});
    EXPECT_EQ(left.size(), 1);

    auth.signIn("uid-ana");
    EXPECT_EQ(view->content(), Content::noOrg);
    orgs.setOrgs({{"a", "Acme", std::nullopt}});
    // A listed org is not enough: until it is selected, the content stays noOrg.
    EXPECT_EQ(view->content(), Content::noOrg) << "listed but not selected";
    orgs.setSelectedOrgId(QStringLiteral("a"));
    EXPECT_EQ(view->content(), Content::main);
    EXPECT_TRUE(view->page(Content::main)->isVisible());
    // Selecting an id that is not in the list falls back to noOrg.
    orgs.setSelectedOrgId(QStringLiteral("zzz"));
    EXPECT_EQ(view->content(), Content::noOrg);
    // Signing out from the no-org view turns the popover to its prompt.
    auto *noOrg = view->page(Content::noOrg)->findChild<NoOrgView *>();
    ASSERT_NE(noOrg, nullptr);
    QTest::mouseClick(noOrg->signOutButton(), Qt::LeftButton);
    EXPECT_FALSE(auth.service.isSignedIn());
    EXPECT_EQ(view->content(), Content::signedOut);
}

TEST_F(MenuBarViewTest, SectionsFollowTheOverdueAndTodayLists)
{
    // The same view receives every case in turn, so each delivery replaces the one before it.
    MenuBarView &v = signedInView();
    struct Case
    {
        const char *name;
        QList<docdb::DocumentSnapshot> open;
        QStringList overdueRows, todayRows;
        bool overdueShown, todayShown, emptyShown;
    } cases[] = {
        {"both", {overdueTask("o1"), todayTask("t1"), todayTask("t2"), task("later", {{"dueDate", "2026-05-01"}})},
         {"o1"}, {"t1", "t2"}, true, true, false},
        {"only overdue: a TODAY title without rows", {overdueTask("o1"), overdueTask("o2")}, {"o1", "o2"}, {}, true,
         true, false},
        {"only today", {todayTask("t1")}, {}, {"t1"}, false, true, false},
        {"nothing due", {task("later", {{"dueDate", "2026-05-01"}})}, {}, {}, false, false, true},
        {"nothing at all", {}, {}, {}, false, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        tasks.applyOpenSnapshot(snapshot(c.open));
        EXPECT_EQ(rowIds(v.overdueRows()), c.overdueRows);
        EXPECT_EQ(rowIds(v.todayRows()), c.todayRows);
        EXPECT_EQ(v.overdueSection()->isVisible(), c.overdueShown);
        EXPECT_EQ(v.todaySection()->isVisible(), c.todayShown);
        // The empty state shows only when both lists are empty.
        EXPECT_EQ(v.emptyState()->isVisible(), c.emptyShown);
    }

    // The rows are the compact ones, kept by id across updates: a new task
    // inserts its row and leaves the others as they were.
    tasks.applyOpenSnapshot(snapshot({overdueTask("o1"), todayTask("t1")}));
    EXPECT_TRUE(v.todayRows()->compact());
    ASSERT_NE(v.todayRows()->taskPainter("t1"), nullptr);
    EXPECT_TRUE(v.todayRows()->taskPainter("t1")->options().compact);
    // Adding t0 must produce exactly one insert and no removal, move or change, so row t1 is kept
    // as it was.
    tasks.applyOpenSnapshot(snapshot({overdueTask("o1"), todayTask("t0"), todayTask("t1")}));
    const TaskItemModel::Change change = v.todayRows()->itemModel()->lastChange();
    EXPECT_EQ(change.inserted, 1);
    EXPECT_EQ(change.removed + change.moved + change.changed, 0);
    EXPECT_EQ(rowIds(v.todayRows()), (QStringList{"t0", "t1"}));
    // Shown again with no delivery in between, the rows stay as the last
    // delivery left them.
    v.refresh();
    EXPECT_EQ(v.todayRows()->itemModel()->lastChange().inserted, 1);
    EXPECT_EQ(rowIds(v.todayRows()), (QStringList{"t0", "t1"}));

    // Headings and the empty state's texts.
    QStringList texts;
    // Collects every label in the view, visible or not, so the empty state's texts are found while
    // rows are shown.
    for (QLabel *label : v.findChildren<QLabel *>())
        texts << label->text();
    EXPECT_TRUE(texts.contains("OVERDUE"));
    EXPECT_TRUE(texts.contains("TODAY"));
    EXPECT_TRUE(texts.contains("Nothing planned for today."));
    EXPECT_TRUE(texts.contains("Type below, or press Ctrl Alt Space from anywhere."));
}

// Rows as a list of "id: text", in their order.
QStringList rowTexts(const TaskItemView *rows)
{
    QStringList texts;
    for (const TaskItem &item : rows->itemModel()->items())
        texts.append(item.key + ": " + (item.task ? item.task->text : QString()));
    return texts;
}

// Same "id: text" form as rowTexts, taken from a store list, so the two can be compared.
QStringList listTexts(const TaskList &tasks)
{
    QStringList texts;
    for (const MTask &task : tasks)
        texts.append(task.id + ": " + task.text);
    return texts;
}

// An open task of the given day fields, with its own order.
docdb::Map openFields(double order, const QString &text, docdb::Map day)
{
    day.insert("text", text);
    day.insert("order", order);
    return day;
}
// Day maps for the pinned 2026-03-10: overdue, today, and due later.
const docdb::Map overdueDay{{"dueDate", "2026-03-02"}};
const docdb::Map todayDay{{"todayDate", "2026-03-10"}};
const docdb::Map laterDay{{"dueDate", "2026-05-01"}};

TEST_F(MenuBarViewTest, RowsChangedWhileAwayShowAsAFreshViewShowsThem)
{
    auth.signIn("uid-ana");
    orgs.setOrgs({{"a", "Acme", std::nullopt}});
    orgs.setSelectedOrgId(QStringLiteral("a"));
    // Overdue, today and later tasks are interleaved by order, so patches must place rows within
    // and across both lists.
    const QList<docdb::DocumentSnapshot> base = {
        doc("o1", openFields(1, "Overdue one", overdueDay)), doc("t1", openFields(2, "Today one", todayDay)),
        doc("o2", openFields(3, "Overdue two", overdueDay)), doc("l1", openFields(4, "Later one", laterDay)),
        doc("t2", openFields(5, "Today two", todayDay)),     doc("o3", openFields(6, "Overdue three", overdueDay)),
        doc("t3", openFields(7, "Today three", todayDay)),
    };
    // Many tasks coming one delivery at a time, past what the notes keep.
    QList<QList<Edit>> oneByOne;
    // mostNoted + 1 single-task deliveries: one more than the notes keep.
    for (int i = 0; i <= PopoverDayLists::mostNoted; ++i)
        oneByOne.append({{QStringLiteral("n%1").arg(i), openFields(10 + i, "New", todayDay)}});
    QList<Edit> manyAtOnce;
    // 600 tasks with orders from 1000 down to 401, alternating between overdue and today, all in
    // one delivery.
    for (int i = 0; i < 600; ++i)
        manyAtOnce.append({QStringLiteral("m%1").arg(i), openFields(1000 - i, "Many", i % 2 ? overdueDay : todayDay)});

    using Update = PopoverDayLists::Update;
    struct Case
    {
        const char *name;
        QList<QList<Edit>> deliveries; // while away, in turn
        Update update;                 // what the next show does
        // The clock at the next show; two cases move it to the next day.
        QDateTime shownAt = QDateTime(QDate(2026, 3, 10), QTime(9, 0));
    } cases[] = {
        {"nothing changed", {}, Update::none},
        {"a later task changed: the rows stay", {{{"l1", openFields(4, "Later, renamed", laterDay)}}}, Update::patched},
        {"renamed in place", {{{"o2", openFields(3, "Overdue two, renamed", overdueDay)}}}, Update::patched},
        {"came at the front, between and at the end of both lists",
         {{{"o0", openFields(0.5, "Overdue first", overdueDay)},
           {"t15", openFields(2.5, "Today between", todayDay)},
           {"o9", openFields(9, "Overdue last", overdueDay)},
           {"t9", openFields(9.5, "Today last", todayDay)}}},
         Update::patched},
        {"left: the first, one finished and one moved to later",
         {{{"o1", std::nullopt}, {"t2", std::nullopt}, {"o3", openFields(6, "Overdue three", laterDay)}}},
         Update::patched},
        {"moved between the lists and along them",
         {{{"l1", openFields(4, "Later one", overdueDay)}, {"t1", openFields(8, "Today one", todayDay)},
           {"o2", openFields(3, "Overdue two", todayDay)}}},
         Update::patched},
        {"one task came, was renamed, moved and left over four deliveries",
         {{{"x", openFields(4.5, "Came", todayDay)}},
          {{"x", openFields(4.5, "Renamed", todayDay)}},
          {{"x", openFields(0.1, "Moved", overdueDay)}, {"t3", openFields(7, "Today three, renamed", todayDay)}},
          {{"x", std::nullopt}}},
         Update::patched},
        {"an order another row has: only a whole read places it",
         {{{"t4", openFields(3, "Shares an order", todayDay)}}},
         Update::rebuilt},
        {"more tasks in one delivery than a patch takes", {manyAtOnce}, Update::rebuilt},
        {"more deliveries than the notes keep", oneByOne, Update::rebuilt},
        {"a new day", {}, Update::rebuilt, QDateTime(QDate(2026, 3, 11), QTime(8, 0))},
        {"a change and a new day", {{{"o2", openFields(3, "Overdue two, renamed", overdueDay)}}}, Update::rebuilt,
         QDateTime(QDate(2026, 3, 11), QTime(8, 0))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own clock reset, store and standalone day lists, so no case inherits
        // another's notes.
        Clock::set(QDateTime(QDate(2026, 3, 10), QTime(9, 0)));
        TaskStore store;
        AppEnvironment env = environment();
        env.tasks = &store;
        store.applyOpenSnapshot(snapshot(base));
        PopoverDayLists lists;
        // The first update of a fresh PopoverDayLists is always a full rebuild.
        ASSERT_EQ(lists.update(store), Update::rebuilt);
        MenuBarView away(env);
        away.show();
        // Shown once and hidden, so the view has rows to keep while away.
        away.hide();

        // Away, a change does no list work.
        QSignalSpy overdueSet(away.overdueRows()->itemModel(), &TaskItemModel::itemsApplied);
        QSignalSpy todaySet(away.todayRows()->itemModel(), &TaskItemModel::itemsApplied);
        QList<docdb::DocumentSnapshot> documents = base;
        // Each delivery builds on the documents of the one before, and note records it, as a
        // listener delivery would.
        for (const QList<Edit> &edits : c.deliveries) {
            const docdb::QuerySnapshot next = delivered(documents, edits);
            store.applyOpenSnapshot(docdb::Result<docdb::QuerySnapshot>(next));
            lists.note(store);
            documents = next.documents;
        }
        // Hidden, the view applies no items to either model however much arrives.
        EXPECT_EQ(overdueSet.size() + todaySet.size(), 0);

        Clock::set(c.shownAt);
        // The standalone lists report the expected kind of update and end up matching the store's
        // own overdue and today lists.
        EXPECT_EQ(lists.update(store), c.update);
        EXPECT_EQ(listTexts(lists.overdue()), listTexts(store.overdue()));
        EXPECT_EQ(listTexts(lists.today()), listTexts(store.today()));

        // Shown, it has the rows of a view built now, and the next show with
        // nothing changed sets none.
        away.refresh();
        away.show();
        // A view built now is the reference: the one shown after being away must match its rows,
        // sections, empty state and summary.
        MenuBarView fresh(env);
        fresh.show();
        EXPECT_EQ(rowTexts(away.overdueRows()), rowTexts(fresh.overdueRows()));
        EXPECT_EQ(rowTexts(away.todayRows()), rowTexts(fresh.todayRows()));
        EXPECT_EQ(away.overdueSection()->isVisible(), fresh.overdueSection()->isVisible());
        EXPECT_EQ(away.todaySection()->isVisible(), fresh.todaySection()->isVisible());
        EXPECT_EQ(away.emptyState()->isVisible(), fresh.emptyState()->isVisible());
        EXPECT_EQ(away.summaryText(), fresh.summaryText());
        const qsizetype setOnShow = overdueSet.size() + todaySet.size();
        // Any update other than none applies items once to each of the two models, hence 2.
        EXPECT_EQ(setOnShow, c.update == Update::none ? 0 : 2);
        away.hide();
        // A second hide, refresh and show with nothing delivered applies no items.
        away.refresh();
        away.show();
        EXPECT_EQ(overdueSet.size() + todaySet.size(), setOnShow);
    }
}

TEST_F(MenuBarViewTest, HeaderCountsTodayAndOverdueAndWhatWasFinished)
{
    MenuBarView &v = signedInView();
    EXPECT_EQ(v.summaryLabel()->text(), QStringLiteral("Nothing planned yet"));
    EXPECT_EQ(v.dateLabel()->text(), QStringLiteral("Tuesday, Mar 10"));
    // The overdue task counts as left: one overdue and two today give 3.
    tasks.applyOpenSnapshot(snapshot({overdueTask("o1"), todayTask("t1"), todayTask("t2")}));
    EXPECT_EQ(v.summaryLabel()->text(), QStringLiteral("3 left today"));
    tasks.applyDoneSnapshot(snapshot({doneTodayTask("d1"), doneTodayTask("d2")}));
    EXPECT_EQ(v.summaryLabel()->text(), QStringLiteral("3 left · 2 done"));
    // No open tasks remain, but the two finished today keep the header at "All done".
    tasks.applyOpenSnapshot(snapshot({}));
    EXPECT_EQ(v.summaryLabel()->text(), QStringLiteral("All done · 2 finished"));

    // A new day: refreshing (as every show does) takes the date and the buckets afresh.
    tasks.applyOpenSnapshot(snapshot({task("w", {{"dueDate", "2026-03-11"}})}));
    EXPECT_TRUE(rowIds(v.todayRows()).isEmpty());
    Clock::set(QDateTime(QDate(2026, 3, 11), QTime(8, 0)));
    // refresh reads the clock again: the date label and the buckets both move to the 11th.
    v.refresh();
    EXPECT_EQ(v.dateLabel()->text(), QStringLiteral("Wednesday, Mar 11"));
    EXPECT_EQ(rowIds(v.todayRows()), QStringList{"w"});
    EXPECT_EQ(v.summaryLabel()->text(), QStringLiteral("1 left today"));
}

TEST_F(MenuBarViewTest, MoreLinkCountsTheMessagesNotShownAndOpensTheMainWindow)
{
    MenuBarView &v = signedInView();
    struct Case
    {
        int messages;
        bool shown;
        const char *text;
    } cases[] = {{0, false, ""}, {1, false, ""}, {3, true, "2 more from your agents in Mirvon →"}, {2, true,
                                                                                                      "1 more from your agents in Mirvon →"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.messages);
        QList<docdb::DocumentSnapshot> messages;
        for (int i = 0; i < c.messages; ++i)
            messages << doc(QStringLiteral("m%1").arg(i), {{"title", "Hello"}});
        // Each case replaces the inbox, and the list shows only the first message, the same one
        // that leads the store.
        inbox.applySnapshot(snapshot(messages));
        // Only the first message shows, with its actions.
        ASSERT_NE(v.messageList(), nullptr);
        const QList<AgentMessage> visible = v.messageList()->visibleMessages();
        ASSERT_EQ(visible.size(), std::min(c.messages, 1));
        if (!visible.isEmpty()) {
            EXPECT_EQ(visible.first().id, inbox.messages().first().id);
        }
        // isVisibleTo checks the button against the view, whatever the view's own visibility.
        EXPECT_EQ(v.moreButton()->isVisibleTo(&v), c.shown);
        if (c.shown) {
            EXPECT_EQ(v.moreButton()->accessibleName().toStdString(), c.text);
        }
    }
    QSignalSpy left(&v, &MenuBarView::windowOpened);
    QTest::mouseClick(v.moreButton(), Qt::LeftButton);
    EXPECT_EQ(opened, QStringList{"main"});
    ASSERT_EQ(left.size(), 1);
    // windowOpened carries the id of the window the router opened.
    EXPECT_EQ(left.first().first().toString(), QStringLiteral("main"));

    opened.clear();
    QTest::mouseClick(v.openMainButton(), Qt::LeftButton);
    EXPECT_EQ(opened, QStringList{"main"});
}

TEST_F(MenuBarViewTest, QuickAddKeepsALineThatAddsNothing)
{
    MenuBarView &v = signedInView();
    QLineEdit *field = v.quickAddField();
    // The return hint starts hidden and shows as soon as the field holds any character, spaces
    // included.
    EXPECT_EQ(field->placeholderText(), QStringLiteral("Add to today…  #tag"));
    EXPECT_FALSE(v.returnHintLabel()->isVisibleTo(&v));
    struct Case
    {
        const char *line;
    } cases[] = {{"friday #eng"}, {"   "}, {"!high"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        field->clear();
        QTest::keyClicks(field, QString::fromUtf8(c.line));
        EXPECT_TRUE(v.returnHintLabel()->isVisibleTo(&v)) << "any character shows the hint";
        QTest::keyClick(field, Qt::Key_Return);
        // Nothing was added, so the line stays in the field, with no refusal shown.
        EXPECT_EQ(field->text(), QString::fromUtf8(c.line));
        EXPECT_FALSE(v.refusalLabel()->isVisibleTo(&v));
    }
    field->clear();
    EXPECT_FALSE(v.returnHintLabel()->isVisibleTo(&v));

    // A store with no org attached keeps the line and says why, in the
    // quick-add panel's words.
    field->clear();
    // The fixture's task store was never started for an org, so a real line is refused and kept.
    QTest::keyClicks(field, QStringLiteral("buy milk"));
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(field->text(), QStringLiteral("buy milk"));
    ASSERT_TRUE(v.refusalLabel()->isVisibleTo(&v));
    EXPECT_EQ(v.refusalLabel()->text(), QStringLiteral("Not added · no organisation is open yet"));
    // Any further typing hides the refusal.
    QTest::keyClicks(field, QStringLiteral("!"));
    EXPECT_FALSE(v.refusalLabel()->isVisibleTo(&v)) << "typing clears the refusal";

    // The sample data of mock mode, whose footer names a sample org as open,
    // takes the task in memory.
    auth.service.setMock(true);
    tasks.loadMock();
    field->clear();
    QTest::keyClicks(field, QStringLiteral("buy milk"));
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_TRUE(field->text().isEmpty());
    EXPECT_FALSE(v.refusalLabel()->isVisibleTo(&v));
    EXPECT_TRUE(std::any_of(tasks.open().cbegin(), tasks.open().cend(),
                            [](const MTask &task) { return task.text == QStringLiteral("buy milk"); }));
}

TEST_F(MenuBarViewTest, FooterOrgMenuAndActions)
{
    MenuBarView &v = signedInView();
    QToolButton *menuButton = v.orgMenuButton();
    ASSERT_TRUE(menuButton->isVisibleTo(&v));
    EXPECT_EQ(menuButton->text(), QStringLiteral("Acme"));
    QStringList items;
    for (QAction *a : menuButton->menu()->actions())
        items << a->text();
    // "&" would mark a shortcut letter: it is doubled so it shows as typed.
    EXPECT_EQ(items, (QStringList{"Acme", "R&&D Lab"}));
    EXPECT_TRUE(std::none_of(menuButton->menu()->actions().cbegin(), menuButton->menu()->actions().cend(),
                             [](QAction *a) { return a->isChecked(); }))
        << "the current org carries no mark";
    // Choosing the second entry selects org "b" in the store.
    menuButton->menu()->actions().at(1)->trigger();
    EXPECT_EQ(orgs.selectedOrgId(), std::optional<QString>("b"));
    EXPECT_EQ(menuButton->text(), QStringLiteral("R&&D Lab"));

    orgs.setOrgs({{"b", "R&D Lab", std::nullopt}});
    // With one org listed, the menu button hides.
    EXPECT_FALSE(menuButton->isVisibleTo(&v)) << "one org: no menu";

    // Every icon button is named for screen readers and reached with Tab.
    for (SymbolButton *b : {v.openMainButton(), v.updateButton(), v.settingsButton(), v.quitButton()}) {
        EXPECT_FALSE(b->accessibleName().isEmpty()) << b->symbol().toStdString();
        EXPECT_TRUE(b->focusPolicy() & Qt::TabFocus) << b->symbol().toStdString();
    }
    // The update button's tooltip names the version after "· v"; the settings button has no
    // tooltip.
    EXPECT_TRUE(v.updateButton()->toolTip().startsWith("Check for updates · v"));
    EXPECT_EQ(v.quitButton()->toolTip(), QStringLiteral("Quit Mirvon"));
    EXPECT_EQ(v.openMainButton()->toolTip(), QStringLiteral("Open Mirvon"));
    EXPECT_TRUE(v.settingsButton()->toolTip().isEmpty());

    QSignalSpy updates(&v, &MenuBarView::checkForUpdatesRequested);
    QSignalSpy quit(&v, &MenuBarView::quitRequested);
    QTest::mouseClick(v.updateButton(), Qt::LeftButton);
    EXPECT_EQ(updates.size(), 1);
    // Settings opens through the router rather than by signal, and neither click emits
    // quitRequested.
    QTest::mouseClick(v.settingsButton(), Qt::LeftButton);
    EXPECT_EQ(opened, QStringList{"settings"});
    EXPECT_EQ(quit.size(), 0);
    QTest::mouseClick(v.quitButton(), Qt::LeftButton);
    EXPECT_EQ(quit.size(), 1);
}

TEST(PopoverPlacement, CentredOnTheIconOnTheSideAwayFromTheScreenEdge)
{
    // The popover is 380 by 300 on a 1280 by 800 screen, with the pointer at 700,10.
    const QRect screen(0, 0, 1280, 800);
    const QSize size(380, 300);
    const QPoint cursor(700, 10);
    struct Case
    {
        const char *name;
        QRect icon;
        QRect screen;
        QPoint expected;
    } cases[] = {
        {"icon at the top", QRect(600, 0, 24, 24), screen, QPoint(611 - 190, 28)},
        {"icon at the top right corner", QRect(1256, 0, 24, 24), screen, QPoint(1280 - 380, 28)},
        {"icon at the top left corner", QRect(0, 0, 24, 24), screen, QPoint(0, 28)},
        {"icon at the bottom", QRect(600, 776, 24, 24), screen, QPoint(421, 776 - 4 - 300)},
        {"bottom panel of a second screen", QRect(1300, 1056, 24, 24), QRect(1280, 0, 1920, 1080),
         QPoint(1280, 1056 - 4 - 300)},
        {"no icon geometry: at the pointer", QRect(), screen, QPoint(700 - 190, 15)},
        {"no screen known: nothing clamped", QRect(1256, 0, 24, 24), QRect(), QPoint(1267 - 190, 28)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MenuBarPopover::placement(c.icon, cursor, size, c.screen), c.expected);
    }
    // Taller than the screen: its top stays on it.
    EXPECT_EQ(MenuBarPopover::placement(QRect(600, 776, 24, 24), cursor, QSize(380, 900), screen).y(), 0);
}

// The popover drops down whole on the screen, its border included, from an
// icon in any corner.
TEST_F(MenuBarViewTest, ThePopoverStaysInsideTheScreensAvailableArea)
{
    auth.signIn("uid-ana");
    orgs.setOrgs({{"a", "Acme", std::nullopt}});
    orgs.setSelectedOrgId(QStringLiteral("a"));
    MenuBarPopover popover(environment());
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    const struct
    {
        const char *corner;
        QRect icon;
    } cases[] = {
        {"top right", QRect(available.right() - 23, available.top(), 24, 24)},
        {"top left", QRect(available.left(), available.top(), 24, 24)},
        {"bottom right", QRect(available.right() - 23, available.bottom() - 23, 24, 24)},
        {"bottom left", QRect(available.left(), available.bottom() - 23, 24, 24)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.corner);
        // processEvents lets the window settle before its geometry is read.
        popover.showFor(c.icon);
        QCoreApplication::processEvents();
        const QRect shown = popover.geometry();
        EXPECT_TRUE(available.contains(shown))
            << "shown at " << shown.x() << "," << shown.y() << " " << shown.width() << "x" << shown.height()
            << " on " << available.width() << "x" << available.height();
        // The icon's edge of the screen is where the popover's border is.
        EXPECT_TRUE(shown.left() == available.left() || shown.right() == available.right());
        popover.hide();
    }
}

TEST_F(MenuBarViewTest, TheWindowTogglesRefreshesOnShowAndGoesWhenAWindowOpens)
{
    auth.signIn("uid-ana");
    orgs.setOrgs({{"a", "Acme", std::nullopt}});
    orgs.setSelectedOrgId(QStringLiteral("a"));
    MenuBarPopover popover(environment());
    const QRect icon(600, 0, 24, 24);

    // Frameless, so the geometry checked is the content's own, with no frame added.
    EXPECT_TRUE(popover.windowFlags() & Qt::FramelessWindowHint);
    popover.toggleFor(icon);
    ASSERT_TRUE(popover.isVisible());
    EXPECT_EQ(popover.view()->width(), MenuBarView::columnWidth);
    EXPECT_EQ(QApplication::focusWidget(), popover.view()->quickAddField()) << "each show focuses the field";
    popover.toggleFor(icon);
    EXPECT_FALSE(popover.isVisible());

    // Clicked away (the popup closes itself), and the tray reports that same
    // click: it stays closed.
    popover.toggleFor(icon);
    ASSERT_TRUE(popover.isVisible());
    // close() stands for the popup closing itself on an outside click; the tray's report of that
    // same click must not reopen it.
    popover.close();
    popover.toggleFor(icon);
    EXPECT_FALSE(popover.isVisible()) << "the closing click reopened it";
    popover.toggleFor(icon);
    EXPECT_TRUE(popover.isVisible()) << "the next click opens it";

    // Shown again on another day, it says so.
    popover.toggleFor(icon);
    Clock::set(QDateTime(QDate(2026, 3, 12), QTime(8, 0)));
    // Hidden and shown again after the clock moves to the 12th, the show refreshes the date label.
    popover.toggleFor(icon);
    EXPECT_EQ(popover.view()->dateLabel()->text(), QStringLiteral("Thursday, Mar 12"));

    // Opening the main window from it hides it.
    QTest::mouseClick(popover.view()->openMainButton(), Qt::LeftButton);
    EXPECT_EQ(opened, QStringList{"main"});
    EXPECT_FALSE(popover.isVisible());
    popover.toggleFor(icon);
    // A hide the popover does itself, after opening a window, does not swallow the next click.
    EXPECT_TRUE(popover.isVisible()) << "a hide of its own is no closing click";

    // Esc in the focused field closes it where no popup does so by itself
    // (Wayland), and the next click opens it again.
    QTest::keyClick(popover.view()->quickAddField(), Qt::Key_Escape);
    EXPECT_FALSE(popover.isVisible()) << "Esc left the popover open";
    popover.toggleFor(icon);
    EXPECT_TRUE(popover.isVisible()) << "Esc counted as the closing click";
    // A title of its own: the desktop tells the main window, "Mirvon", apart.
    EXPECT_NE(popover.windowTitle(), QStringLiteral("Mirvon"));
}

} // namespace
