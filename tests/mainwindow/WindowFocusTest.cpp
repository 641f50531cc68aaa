// Where the main window's keyboard focus starts, and the two focus commands
// bringing the field they focus into view in a window scrolled far down.
#include "ShellFixture.h"
#include "WindowFixtures.h"

#include "AccountMenu.h"
#include "BarEntry.h"
#include "Composer.h"
#include "KeyMonitor.h"
#include "MainWindowView.h"
#include "SearchField.h"
#include "TaskItemView.h"
#include "TaskListView.h"
#include "TaskPage.h"
#include "TopBar.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Sets the Clock to 09:00 on 2026-03-11 while the object lives and resets it on destruction.
struct PinnedClock
{
    PinnedClock() { Clock::set(QDateTime(QDate(2026, 3, 11), QTime(9, 0))); }
    ~PinnedClock() { Clock::reset(); }
};

// Ids run t0, t1, ...; due days cycle from the 11th to the 25th of March, so i = 16 gets
// 2026-03-12.
QList<MTask> manyTasks(int count)
{
    QList<MTask> tasks;
    for (int i = 0; i < count; ++i)
        tasks.append(makeTask({.id = QStringLiteral("t%1").arg(i), .text = QStringLiteral("Task %1").arg(i),
                               .due = QStringLiteral("2026-03-%1").arg(11 + i % 15)}));
    return tasks;
}

// Shows the window, asks for activation and waits for it to become active; returns false if it
// never does, and the tests assert on that.
bool activate(QWidget &window)
{
    window.show();
    window.activateWindow();
    return QTest::qWaitForWindowActive(&window);
}

// Whether the whole of `widget` lies inside the scroll area's viewport.
bool inView(const QScrollArea *scroll, const QWidget *widget)
{
    const QRect shown(widget->mapTo(scroll->viewport(), QPoint(0, 0)), widget->size());
    return scroll->viewport()->rect().contains(shown);
}

// Polls the predicate and handles events for up to 20 ms a round, until it holds or 5 s pass; a
// final call decides the result.
bool waitFor(const std::function<bool()> &predicate)
{
    QDeadlineTimer deadline(5000);
    while (!predicate() && !deadline.hasExpired())
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    return predicate();
}

TEST(WindowFocus, OpensWithTheKeyboardOnTheTaskListAndNoLinkOfTheTopBarFocused)
{
    PinnedClock clock;
    Shell shell;
    feed(shell.tasks, manyTasks(3));
    MainWindowView window(shell.environment());
    ASSERT_TRUE(activate(window));
    TaskPage *page = window.taskPage();
    ASSERT_NE(page, nullptr);
    // The keyboard starts on the task list's item view, not on a top bar link or the account menu.
    EXPECT_EQ(QApplication::focusWidget(), page->taskList()->itemView());
    EXPECT_EQ(KeyMonitor::focusKind(QApplication::focusWidget()), KeyMonitor::FocusKind::window)
        << "the window's keys work from the first press";
    for (BarEntry *entry : page->topBar()->findChildren<BarEntry *>())
        EXPECT_FALSE(entry->hasFocus()) << entry->accessibleName().toStdString();
    EXPECT_FALSE(page->topBar()->accountMenu()->hasFocus());
}

TEST(WindowFocus, CtrlNAndCtrlKScrollTheFieldTheyFocusIntoView)
{
    PinnedClock clock;
    Shell shell;
    // Sixty tasks in a 760 by 480 window make the list far taller than its viewport.
    feed(shell.tasks, manyTasks(60));
    MainWindowView window(shell.environment());
    window.resize(760, 480);
    ASSERT_TRUE(activate(window));
    TaskPage *page = window.taskPage();
    ASSERT_NE(page, nullptr);
    QScrollArea *scroll = page->scrollArea();

    // Each case holds the shortcut key, the card that must be scrolled into view and the line edit
    // that must take focus.
    struct Case
    {
        const char *name;
        Qt::Key key;
        QWidget *card;
        QLineEdit *field;
    } cases[] = {
        {"Ctrl+N", Qt::Key_N, page->composer(), page->composer()->field()},
        {"Ctrl+K", Qt::Key_K, page->searchField(), page->searchField()->field()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each round starts with focus back on the task list, so the field focused by the first
        // case can't satisfy the second.
        page->taskList()->setFocus(Qt::OtherFocusReason);
        QApplication::processEvents();
        // Scrolling to the bottom moves the card out of view, which the next line checks before
        // the key is sent.
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        ASSERT_FALSE(inView(scroll, c.card)) << "the list is long enough to scroll the field away";
        QTest::keyClick(window.windowHandle(), c.key, Qt::ControlModifier);
        // Focus and scrolling may happen in later events, so the check waits; on failure the
        // message shows the focus state and scroll value.
        EXPECT_TRUE(waitFor([&] { return c.field->hasFocus() && inView(scroll, c.card); }))
            << "focused " << c.field->hasFocus() << ", scrolled to " << scroll->verticalScrollBar()->value();
    }
}

} // namespace
