#pragma once

#include "AppEnvironment.h"
#include "PopoverWindow.h"

#include <QPointer>
#include <QWidget>

class AgentMessageList;
class DayPlanCard;
class HandButton;
class KeyMonitor;
class MainWindow;
class QLabel;
class QHBoxLayout;
class QScrollArea;
class QVBoxLayout;
class Composer;
class SearchField;
class Segmented;
class TaskActions;
class TaskListView;
class TopBar;

// The main window's content for a signed-in member with an org: the top bar
// over a scrolling column of the scope and view rows, the head group (agent
// messages, the day-plan card, the composer), and the task list. The key
// monitor lives while the page is on screen, and the keyboard starts on the
// task list. A new selection scrolls its row to the centre; a composer or
// search focus request scrolls its field into view.
class TaskPage : public QWidget
{
    Q_OBJECT

public:
    TaskPage(const AppEnvironment &environment, MainWindow *model, TaskActions *actions, QWidget *parent = nullptr);
    ~TaskPage() override;

    // "Q1 2026", with " · done/all done" once there is a task.
    static QString quarterText(int quarter, int year, qsizetype open, qsizetype done);

    TopBar *topBar() const { return topBar_; }
    Segmented *scopeControl() const { return scope_; }
    Segmented *viewControl() const { return view_; }
    QLabel *quarterLabel() const { return quarter_; }
    HandButton *draftButton() const { return draftButton_; }
    SearchField *searchField() const { return search_; }
    // The head group, hidden in the completed view and while searching; null
    // until it is first wanted. Its widgets live as long as the page.
    QWidget *headGroup() const { return head_; }
    // The open agent messages, in the head group while the scope is "mine".
    AgentMessageList *messages() const { return messages_; }
    Composer *composer() const { return composer_; }
    DayPlanCard *dayPlanCard() const { return dayPlan_; }
    TaskListView *taskList() const { return list_; }
    QScrollArea *scrollArea() const { return scroll_; }
    KeyMonitor *keyMonitor() const { return keys_; }
    // The draft popover while it is open.
    PopoverWindow *draftPopover() const { return popover_; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void buildScopeControl();
    // Tab runs in reading order: the top bar, the header, the cards and the
    // composer, then the list. Called whenever a part is made afresh.
    void orderTabs();
    void refreshCounts();
    void refreshHeadGroup();
    void buildHeadGroup();
    void scrollToSelection();
    // After the rows change: a selected row that was in view and moved (an
    // edit took it to another section) is brought back into view.
    void keepSelectionInView();
    // Where the selected row stood in the column when last looked at.
    std::optional<QRect> selectedRowInColumn() const;
    void showDraftPopover(bool open);

    AppEnvironment env_;
    MainWindow *model_;
    TaskActions *actions_;
    TopBar *topBar_ = nullptr;
    QScrollArea *scroll_;
    QVBoxLayout *column_;
    QHBoxLayout *scopeRow_;
    Segmented *scope_ = nullptr;
    QLabel *quarter_;
    HandButton *draftButton_ = nullptr;
    Segmented *view_ = nullptr;
    SearchField *search_ = nullptr;
    QWidget *head_ = nullptr;
    AgentMessageList *messages_ = nullptr;
    Composer *composer_ = nullptr;
    DayPlanCard *dayPlan_ = nullptr;
    TaskListView *list_ = nullptr;
    KeyMonitor *keys_ = nullptr;
    QPointer<PopoverWindow> popover_;
    qsizetype scopeCount_ = -1;
    QString shownSelection_;
    QRect shownSelectionRect_;
    QMetaObject::Connection followOnRange_;
};
