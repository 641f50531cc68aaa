// The keyboard alone on the real windows: keys typed through the X server
// and the window manager (xdotool) on a private desktop, and where the focus
// lands after each one.
#include "HandButton.h"
#include "MenuBarPopover.h"
#include "MenuBarView.h"
#include "PopoverScene.h"
#include "TaskItemModel.h"
#include "TaskItemView.h"
#include "MainWindow.h"
#include "MainWindowView.h"
#include "Segmented.h"
#include "SearchField.h"
#include "SampleWindow.h"
#include "ShellFixture.h"
#include "TaskDetail.h"
#include "TaskListView.h"
#include "TaskPage.h"
#include "TaskSheet.h"
#include "TextPrinting.h"
#include "ThemedApplication.h"
#include "TopBar.h"
#include "TypedKeys.h"
#include "ViewSegmentsWalk.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class KeyboardWalk : public ::testing::Test
{
protected:
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom)); }
    ThemedApplication themed;
};

TEST_F(KeyboardWalk, TabRunsThroughTheMainWindowInReadingOrderAndTheArrowsSwitchViews)
{
    SampleWindow sample;
    MainWindowView &window = sample.window;
    ASSERT_TRUE(activate(&window));
    TaskPage *page = window.taskPage();
    ASSERT_TRUE(page);

    // The parts of the page in the order the eye reads them.
    const QList<QWidget *> parts{page->topBar(), page->scopeControl(), page->draftButton(),
                                 page->viewControl(), page->searchField(), page->headGroup(),
                                 page->taskList()};
    auto partOf = [&](QWidget *w) -> int {
        for (qsizetype i = 0; i < parts.size(); ++i)
            if (w && (parts[i] == w || parts[i]->isAncestorOf(w)))
                return int(i);
        return -1;
    };
    QWidget *first = nullptr;
    for (QWidget *w : page->topBar()->findChildren<QWidget *>())
        if ((w->focusPolicy() & Qt::TabFocus) && w->isVisible() && !first)
            first = w;
    ASSERT_TRUE(first) << "the top bar has a Tab stop";
    // Shift+Tab back from the top bar's first stop, then Tab forward again:
    // a real key starts the walk.
    // The column scrolled to its end, as after a walk through the list.
    QScrollBar *bar = page->scrollArea()->verticalScrollBar();
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar->maximum() > 0; }, 5000)) << "the sample list is longer than the window";
    bar->setValue(bar->maximum());
    first->setFocus(Qt::OtherFocusReason);
    type(QStringLiteral("shift+Tab"));
    type(QStringLiteral("Tab"));
    ASSERT_EQ(QApplication::focusWidget(), first);

    QList<int> reached{partOf(first)};
    QStringList path;
    for (int i = 0; i < 40 && reached.last() != parts.size() - 1; ++i) {
        type(QStringLiteral("Tab"));
        QWidget *now = QApplication::focusWidget();
        ASSERT_TRUE(now) << "the focus left the window";
        EXPECT_FALSE(qobject_cast<QScrollArea *>(now)) << "a scroll area is a Tab stop";
        path.append(QString::fromLatin1(now->metaObject()->className()) + QLatin1Char(' ') + now->accessibleName());
        // What has the focus is in view (the list keeps its own rows in view).
        if (page->scrollArea()->widget()->isAncestorOf(now) && !page->taskList()->isAncestorOf(now)) {
            const QRect inView(now->mapTo(page->scrollArea()->viewport(), QPoint(0, 0)), now->size());
            EXPECT_TRUE(page->scrollArea()->viewport()->rect().intersects(inView)) << "off screen: " << qPrintable(path.last());
        }
        reached.append(partOf(now));
    }
    // Each stop lies in the same part as the one before or in a later one,
    // and every part is reached.
    for (qsizetype i = 1; i < reached.size(); ++i)
        EXPECT_GE(reached[i], reached[i - 1]) << "step " << i << ": " << qPrintable(path.value(i - 1));
    for (int part = 0; part < int(parts.size()); ++part)
        EXPECT_TRUE(reached.contains(part)) << "part " << part << " is never reached: " << qPrintable(path.join(", "));

    // On the view control, the arrow keys move the choice and the list follows.
    Segmented *views = page->viewControl();
    views->segment(views->selectedIndex())->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(window.model()->view(), MainWindow::ListView::dates);
    type(QStringLiteral("Right"));
    EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget *>(views->segment(1)));
    EXPECT_EQ(window.model()->view(), MainWindow::ListView::tags);
    type(QStringLiteral("Left"));
    EXPECT_EQ(window.model()->view(), MainWindow::ListView::dates);
}

TEST_F(KeyboardWalk, TheViewSegmentsAreOneTabStopAtTheChosenViewAndMoveAlongTheirRow)
{
    SampleWindow sample;
    walkTheViewSegments(sample.window);
}

TEST_F(KeyboardWalk, TabReachesTheSheetsRemoveButtons)
{
    SampleWindow sample;
    Shell &shell = sample.shell;
    MainWindowView &window = sample.window;
    ASSERT_TRUE(activate(&window));
    // A task with a tag and a step.
    std::optional<MTask> task;
    for (const MTask &t : shell.tasks.open())
        if (!t.tags.isEmpty() && !t.subtasks.isEmpty() && !task)
            task = t;
    ASSERT_TRUE(task) << "the sample has a task with tags and steps";
    window.model()->openTask(task->id);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.sheet() && window.sheet()->isVisible(); }, 5000));
    TaskSheet *sheet = window.sheet();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == sheet; }, 5000));
    QStringList removes;
    for (int i = 0; i < 40; ++i) {
        type(QStringLiteral("Tab"));
        if (auto *button = qobject_cast<QAbstractButton *>(QApplication::focusWidget()))
            if (button->accessibleName().startsWith(QLatin1String("Remove")) && !removes.contains(button->accessibleName()))
                removes.append(button->accessibleName());
    }
    EXPECT_TRUE(removes.contains(QStringLiteral("Remove tag %1").arg(task->tags.first()))) << qPrintable(removes.join(", "));
    EXPECT_TRUE(std::any_of(removes.begin(), removes.end(), [](const QString &n) { return !n.startsWith(QLatin1String("Remove tag")); }))
        << "no step's remove button is reached: " << qPrintable(removes.join(", "));
}

// The window's menus from the keyboard: F10 opens the first one, the arrows
// move to the next, Escape closes them, and Alt with a menu's letter opens it.
TEST_F(KeyboardWalk, F10AndTheMenusLettersOpenTheWindowsMenus)
{
    SampleWindow sample;
    MainWindowView &window = sample.window;
    ASSERT_TRUE(activate(&window));
    QMenuBar *bar = window.menuBar();
    QList<QMenu *> menus;
    for (QAction *action : bar->actions())
        if (action->menu())
            menus.append(action->menu());
    ASSERT_GE(menus.size(), 2);
    const auto openMenu = [] { return qobject_cast<QMenu *>(QApplication::activePopupWidget()); };
    const auto closeAll = [&] {
        for (int i = 0; i < 3 && (openMenu() || bar->activeAction()); ++i)
            type(QStringLiteral("Escape"));
        EXPECT_FALSE(openMenu());
    };

    type(QStringLiteral("F10"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar->activeAction() != nullptr; }, 5000)) << "F10 opened no menu";
    EXPECT_EQ(bar->activeAction(), menus[0]->menuAction());
    type(QStringLiteral("Down"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return openMenu() == menus[0]; }, 5000)) << "the first menu did not drop down";
    type(QStringLiteral("Right"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return openMenu() == menus[1]; }, 5000)) << "Right did not move to the next menu";
    closeAll();

    for (QMenu *menu : menus) {
        const QString title = menu->title();
        const qsizetype amp = title.indexOf(QLatin1Char('&'));
        ASSERT_GE(amp, 0) << "no letter in " << qPrintable(title);
        SCOPED_TRACE(qPrintable(title));
        ASSERT_TRUE(activate(&window));
        type(QStringLiteral("alt+") + title.at(amp + 1).toLower());
        EXPECT_TRUE(QTest::qWaitFor([&] { return openMenu() == menu; }, 5000)) << "Alt+letter did not open it";
        for (QAction *item : menu->actions()) {
            if (!item->isSeparator() && item->isEnabled()) {
                EXPECT_TRUE(item->text().contains(QLatin1Char('&'))) << "no letter in " << qPrintable(item->text());
            }
        }
        closeAll();
    }
}

// The popover from the keyboard: its overdue and today rows are Tab stops,
// the arrows pick a task in them and Space ticks it.
TEST_F(KeyboardWalk, ThePopoversRowsAreReachedByTabAndSpaceTicksTheirTask)
{
    PopoverScene scene;
    scene.signIn();
    scene.loadSampleDay();
    MenuBarPopover *popover = scene.popover.get();
    popover->showFor(scene.icon);
    // A popup: it takes the keyboard without becoming the active window.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(popover));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activePopupWidget() == popover || QApplication::activeWindow() == popover; }, 10000));
    const QList<TaskItemView *> sections = popover->findChildren<TaskItemView *>();
    QList<TaskItemView *> shown;
    for (TaskItemView *rows : sections)
        if (rows->isVisible())
            shown.append(rows);
    ASSERT_EQ(shown.size(), 2) << "the sample day has overdue and today rows";

    QList<TaskItemView *> reached;
    for (int i = 0; i < 40 && reached.size() < shown.size(); ++i) {
        type(QStringLiteral("Tab"));
        auto *rows = qobject_cast<TaskItemView *>(QApplication::focusWidget());
        if (rows && !reached.contains(rows)) {
            reached.append(rows);
            const auto *model = qobject_cast<TaskItemModel *>(rows->model());
            ASSERT_TRUE(model && rows->selectedKey()) << "reaching the rows picks a task";
            EXPECT_EQ(model->item(model->rowOf(*rows->selectedKey())).kind, TaskItem::Kind::task);
        }
    }
    ASSERT_EQ(reached.size(), shown.size()) << "Tab does not reach every section's rows";

    // The overdue rows: Down picks the next task, Up the first again, Space ticks it.
    TaskItemView *overdue = shown.first();
    overdue->setFocus(Qt::TabFocusReason);
    const QString first = overdue->selectedKey().value_or(QString());
    type(QStringLiteral("Down"));
    ASSERT_TRUE(overdue->selectedKey());
    EXPECT_NE(*overdue->selectedKey(), first);
    type(QStringLiteral("Up"));
    EXPECT_EQ(overdue->selectedKey().value_or(QString()), first);
    const QString ticked = first;
    type(QStringLiteral("space"));
    EXPECT_TRUE(QTest::qWaitFor([&] {
        const TaskList open = scene.tasks.open();
        return std::none_of(open.begin(), open.end(), [&](const MTask &t) { return t.id == ticked; });
    }, 5000)) << "Space did not tick " << qPrintable(ticked);
}

// Tab from the quick-add field, where the popover opens, runs down the panel
// as it is read (top to bottom, a row left to right), round to its top once,
// and back to the field; the first stop is shown whole.
TEST_F(KeyboardWalk, ThePopoversTabOrderRunsDownThePanelAsItIsRead)
{
    PopoverScene scene;
    scene.signIn();
    scene.loadSampleDay();
    MenuBarPopover *popover = scene.popover.get();
    popover->showFor(scene.icon);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(popover));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activePopupWidget() == popover || QApplication::activeWindow() == popover; }, 10000));
    QWidget *field = QApplication::focusWidget();
    ASSERT_TRUE(qobject_cast<QLineEdit *>(field)) << "the popover opens in its quick-add field";
    QScrollArea *scroll = popover->view()->scrollArea();
    // Where a stop lies on the panel: its band (the scrolling column is one,
    // between the header and the field), then its place in the column
    // unscrolled, then across.
    struct Place
    {
        int band, y, x;
    };
    const auto place = [&](QWidget *w) {
        const QPoint at = w->mapTo(popover, QPoint(0, 0));
        if (scroll->widget()->isAncestorOf(w))
            return Place{scroll->mapTo(popover, QPoint(0, 0)).y(), w->mapTo(scroll->widget(), QPoint(0, 0)).y(), at.x()};
        return Place{at.y(), 0, at.x()};
    };
    // The same line within a few pixels.
    const auto readBefore = [](Place a, Place b) {
        if (std::abs(a.band - b.band) > 4)
            return a.band < b.band;
        if (std::abs(a.y - b.y) > 4)
            return a.y < b.y;
        return a.x < b.x;
    };
    const auto nameOf = [](QWidget *w) {
        const auto *button = qobject_cast<QAbstractButton *>(w);
        return QString::fromLatin1(w->metaObject()->className()) + QLatin1Char(' ')
               + (w->accessibleName().isEmpty() && button ? button->text() : w->accessibleName());
    };

    QStringList path;
    int wraps = 0;
    Place last = place(field);
    for (int i = 0; i < 60 && (i == 0 || QApplication::focusWidget() != field); ++i) {
        type(QStringLiteral("Tab"));
        QWidget *now = QApplication::focusWidget();
        ASSERT_TRUE(now && now->window() == popover) << "the focus left the popover after " << qPrintable(path.join(", "));
        path.append(nameOf(now));
        if (i == 0) {
            EXPECT_TRUE(now->isVisible());
            EXPECT_TRUE(popover->view()->geometry().contains(QRect(now->mapTo(popover, QPoint(0, 0)), now->size())))
                << "the first stop is not shown whole: " << qPrintable(path.last());
        }
        if (!readBefore(last, place(now)))
            ++wraps;
        last = place(now);
    }
    EXPECT_EQ(QApplication::focusWidget(), field) << "Tab does not come round: " << qPrintable(path.join(", "));
    EXPECT_EQ(wraps, 1) << qPrintable(path.join(", "));
}

} // namespace
