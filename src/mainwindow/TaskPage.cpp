/*
 * Builds the main window's task page: a top bar over a scroll area. The scroll area holds a
 * centred column of at most columnWidth, with the header (scope control, quarter summary, draft
 * button, view switch, search), a lazily built head group (agent messages, day plan, composer) and
 * the TaskListView. View, query, scope and the draft popover's open state are bound both ways to
 * the MainWindow model, and each side forwards only real changes. Store and draft signals refresh
 * the counts, which also rebuild the scope control when the open count changes. The selected row
 * is centred on selection and followed across relistings. The key monitor exists only while the
 * page is shown.
 */
#include "TaskPage.h"

#include "AccountMenu.h"
#include "AgentMessageList.h"
#include "AppConfig.h"
#include "AuthService.h"
#include "CheckInCard.h"
#include "Composer.h"
#include "DateISO.h"
#include "DayPlanCard.h"
#include "DraftStore.h"
#include "FaviconLoader.h"
#include "HandButton.h"
#include "Icons.h"
#include "InlineAdd.h"
#include "KeyMonitor.h"
#include "MainWindow.h"
#include "MessageStore.h"
#include "MirvonPopover.h"
#include "OKRStore.h"
#include "Motion.h"
#include "OrgStore.h"
#include "Painting.h"
#include "PopoverWindow.h"
#include "SearchField.h"
#include "KeyboardReach.h"
#include "Segmented.h"
#include "TabOrder.h"
#include "TaskActions.h"
#include "TaskItemView.h"
#include "TaskListView.h"
#include "TaskStore.h"
#include "Theme.h"
#include "TopBar.h"
#include "UIState.h"
#include "WindowIds.h"
#include "WindowRouter.h"

#include <QApplication>
#include <QCoro/QCoroTask>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int columnWidth = 760;

// A null store drops the task. The add's result is connected with qApp as context and an empty
// handler, so it is discarded and not tied to this page's lifetime.
void addTask(TaskStore *tasks, TaskStore::NewTask task)
{
    if (tasks)
        QCoro::connect(tasks->add(std::move(task)), qApp, [](const std::optional<QString> &) {});
}

// Made without a parent; the layout that receives it reparents it.
QLabel *plainLabel(const QString &text, const QFont &font, const QColor &color)
{
    auto *label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

// The draft button's face: surface fill, border, 6-pixel corners.
class DraftFace : public QWidget
{
public:
    explicit DraftFace(QWidget *parent = nullptr) : QWidget(parent)
    {
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(10, 6, 10, 6);
        row->setSpacing(5);
        auto *sparkles = new QLabel(this);
        sparkles->setPixmap(Icons::pixmap(QStringLiteral("sparkles"), Theme::accent(), 11, devicePixelRatioF()));
        row->addWidget(sparkles);
        row->addWidget(plainLabel(QStringLiteral("Mirvon"), Theme::interFont(12, QFont::Medium), Theme::ink()));
        // The chevron is drawn in ink at half opacity.
        QColor faint = Theme::ink();
        faint.setAlphaF(0.5);
        auto *chevron = new QLabel(this);
        chevron->setPixmap(Icons::pixmap(QStringLiteral("chevron.down"), faint, 8, devicePixelRatioF()));
        row->addWidget(chevron);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Paints the rounded fill and border under the child labels.
        Painting::fillAndStroke(p, rect(), 6, Painting::all, Theme::surface(), Theme::border());
    }
};

} // namespace

TaskPage::TaskPage(const AppEnvironment &environment, MainWindow *model, TaskActions *actions, QWidget *parent)
    : QWidget(parent), env_(environment), model_(model), actions_(actions)
{
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);

    FaviconLoader *favicons = nullptr;
    // Favicons are fetched only with a real, non-mock auth service; otherwise the top bar gets
    // null.
    if (env_.auth && !env_.auth->mock())
        favicons = new FaviconLoader(AppConfig::current().faviconUrl, this);
    topBar_ = new TopBar(env_.auth, env_.orgs, env_.tasks, favicons, AppConfig::current().webAppUrl, this);
    if (WindowRouter *router = env_.router)
        connect(topBar_->accountMenu(), &AccountMenu::settingsRequested, this,
                [router] { router->open(WindowIds::settings, true); });
    stack->addWidget(topBar_);

    scroll_ = new QScrollArea(this);
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    // Not a Tab stop: Tab reaches the controls inside, and the area scrolls
    // to the one focused.
    scroll_->setFocusPolicy(Qt::NoFocus);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The bar's gutter is always kept, so the column does not move sideways
    // when the bar comes and goes (a search, the completed view).
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    stack->addWidget(scroll_, 1);

    // The column keeps to its width and stays centred in a wide window.
    auto *content = new QWidget;
    content->setAutoFillBackground(true);
    QPalette background = content->palette();
    background.setColor(QPalette::Window, Theme::background());
    content->setPalette(background);
    auto *centre = new QHBoxLayout(content);
    centre->setContentsMargins(24, 20, 24, 20);
    auto *columnWidget = new QWidget(content);
    columnWidget->setMaximumWidth(columnWidth);
    centre->addStretch();
    centre->addWidget(columnWidget, 1000);
    centre->addStretch();
    column_ = new QVBoxLayout(columnWidget);
    column_->setContentsMargins(0, 0, 0, 0);
    // The header is the column's first item and the list comes after it; buildHeadGroup inserts
    // the head group at index 1, between them.
    column_->setSpacing(24);
    scroll_->setWidget(content);

    // Header block: the scope row over the view row.
    auto *header = new QVBoxLayout;
    header->setSpacing(10);
    scopeRow_ = new QHBoxLayout;
    scopeRow_->addStretch();
    // Left empty here; refreshCounts fills in the quarter and progress.
    quarter_ = plainLabel({}, Theme::smallFont(), Theme::muted());
    scopeRow_->addWidget(quarter_);
    draftButton_ = new HandButton(columnWidget);
    draftButton_->setContent(new DraftFace);
    draftButton_->setAccessibleName(QStringLiteral("Today's draft"));
    draftButton_->setToolTip(QStringLiteral("Today's draft"));
    KeyboardReach::enable(draftButton_, 8);
    scopeRow_->addWidget(draftButton_);
    header->addLayout(scopeRow_);
    // Puts the scope control at the row's start, ahead of the stretch.
    buildScopeControl();

    auto *viewRow = new QHBoxLayout;
    // Each option's key is the int value of its ListView, compared with the model's view below.
    view_ = new Segmented({{QVariant(int(MainWindow::ListView::dates)), QStringLiteral("Dates"), QStringLiteral("calendar")},
                           {QVariant(int(MainWindow::ListView::tags)), QStringLiteral("By tag"), QStringLiteral("number")},
                           {QVariant(int(MainWindow::ListView::completed)), QStringLiteral("Completed"),
                            QStringLiteral("checkmark.circle")}},
                          false, columnWidget);
    view_->setSelection(QVariant(int(model_->view())));
    viewRow->addWidget(view_);
    viewRow->addStretch();
    search_ = new SearchField(env_.ui, columnWidget);
    search_->setFixedWidth(220);
    viewRow->addWidget(search_);
    header->addLayout(viewRow);
    column_->addLayout(header);

    list_ = new TaskListView(model_, env_.tasks, actions_,
                             [tasks = env_.tasks](const QuickAddParser::Result &typed, const InlineAdd::Defaults &defaults) {
                                 addTask(tasks, InlineAdd::newTask(typed, defaults));
                             },
                             columnWidget);
    column_->addWidget(list_);
    column_->addStretch();

    // The model publishes every assignment: each side passes on changes only.
    connect(view_, &Segmented::selectionChanged, model_, [this](const QVariant &key) {
        if (MainWindow::ListView(key.toInt()) != model_->view())
            model_->setView(MainWindow::ListView(key.toInt()));
    });
    connect(model_, &MainWindow::viewChanged, this, [this] {
        if (view_->selection() != QVariant(int(model_->view())))
            view_->setSelection(QVariant(int(model_->view())));
        refreshHeadGroup();
    });
    connect(search_, &SearchField::textChanged, model_, &MainWindow::setQuery);
    connect(model_, &MainWindow::queryChanged, this, [this] {
        // The model's query is written back into the field; the head group then shows or hides for
        // search.
        search_->setText(model_->query());
        refreshHeadGroup();
    });
    connect(model_, &MainWindow::selectedIdChanged, this, &TaskPage::scrollToSelection);
    // After every relisting, the selected row is followed if it moved.
    connect(list_->itemView(), &TaskItemView::itemsApplied, this, &TaskPage::keepSelectionInView);
    connect(draftButton_, &HandButton::clicked, model_, &MainWindow::toggleMirvonPopover);
    connect(model_, &MainWindow::mirvonOpenChanged, this, [this] { showDraftPopover(model_->mirvonOpen()); });
    if (env_.tasks) {
        connect(env_.tasks, &TaskStore::openChanged, this, &TaskPage::refreshCounts);
        connect(env_.tasks, &TaskStore::recentlyDoneChanged, this, &TaskPage::refreshCounts);
    }
    if (env_.drafts)
        connect(env_.drafts, &DraftStore::standupChanged, this, &TaskPage::refreshCounts);

    if (env_.ui)
        connect(env_.ui, &UIState::focusRequestChanged, this, [this](const UIState::FocusRequest &request) {
            // Once the field has taken the focus, its card is scrolled into view.
            QTimer::singleShot(0, this, [this, target = request.target] {
                QWidget *field = target == UIState::Target::composer ? static_cast<QWidget *>(composer_) : search_;
                if (field && field->isAncestorOf(QApplication::focusWidget()))
                    scroll_->ensureWidgetVisible(field, 0, column_->spacing());
            });
        });

    refreshHeadGroup();
    refreshCounts();
    if (env_.inbox)
        // The cards come and go with the messages, each new one at the chain's end.
        connect(env_.inbox, &MessageStore::messagesChanged, this, [this] {
            // Deferred so that the cards for the new messages exist before the tab chain is
            // rebuilt.
            QTimer::singleShot(0, this, &TaskPage::orderTabs);
        });
    // Tab from the top bar lands in the scrolled column, whose area is not on
    // the way the key travels: the column scrolls to the control itself. The
    // list keeps its own rows in view.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        // The list is left out because it scrolls its own rows into view.
        if (now && scroll_->widget()->isAncestorOf(now) && now != list_ && !list_->isAncestorOf(now))
            scroll_->ensureWidgetVisible(now, 0, column_->spacing());
    });
    orderTabs();
}

void TaskPage::orderTabs()
{
    // buildScopeControl calls this from the constructor before the list exists; the chain is set
    // only once it does.
    if (!list_)
        return;
    TabOrder::follow(this, {topBar_, scope_, draftButton_, view_, search_, head_, list_});
}

TaskPage::~TaskPage()
{
    // The key monitor is made without a parent, so it is deleted here.
    delete keys_;
    delete popover_;
}

QString TaskPage::quarterText(int quarter, int year, qsizetype open, qsizetype done)
{
    // The progress suffix appears only when there is at least one task. With 3 open and 1 done it
    // reads " · 1/4 done".
    QString text = QStringLiteral("Q%1 %2").arg(quarter).arg(year);
    if (open + done >= 1)
        text += QStringLiteral(" \u00B7 %1/%2 done").arg(done).arg(open + done);
    return text;
}

void TaskPage::buildScopeControl()
{
    const qsizetype count = env_.tasks ? env_.tasks->open().size() : 0;
    // Rebuilt only when the open count changed, since the count is part of the option's label.
    if (count == scopeCount_)
        return;
    scopeCount_ = count;
    // The option's label carries the count, so the control is made afresh.
    delete scope_;
    scope_ = new Segmented({{QStringLiteral("mine"), QStringLiteral("Mine (%1)").arg(count), QStringLiteral("person.circle")}},
                           true, this);
    scope_->setSelection(model_->scope());
    connect(scope_, &Segmented::selectionChanged, model_, [this](const QVariant &key) {
        if (key.toString() != model_->scope())
            model_->setScope(key.toString());
    });
    // Index 0 keeps it left of the stretch. A new widget needs the tab chain applied again.
    scopeRow_->insertWidget(0, scope_);
    orderTabs();
}

void TaskPage::refreshCounts()
{
    // Keeps the scope control's count in step with the store's open list.
    buildScopeControl();
    const DateISO::Quarter q = DateISO::currentQuarter();
    const qsizetype open = env_.tasks ? env_.tasks->open().size() : 0;
    const qsizetype done = env_.tasks ? env_.tasks->recentlyDone().size() : 0;
    quarter_->setText(quarterText(q.quarter, q.year, open, done));
    if (dayPlan_ && env_.tasks) {
        // Day plan gets the open count, today plus overdue as its second figure, and how many were
        // done today.
        dayPlan_->setCounts(int(open), env_.tasks->todayCount() + env_.tasks->overdueCount(),
                            int(env_.tasks->doneToday().size()));
        dayPlan_->setDraft(env_.drafts ? env_.drafts->standup() : std::nullopt);
    }
}

void TaskPage::refreshHeadGroup()
{
    // The head group belongs to the dates and tag views only, and not while searching.
    const bool wanted = model_->view() != MainWindow::ListView::completed && !model_->isSearching();
    // Built lazily the first time it is wanted; never built if it never is.
    if (!head_) {
        if (!wanted)
            return;
        buildHeadGroup();
    }
    // Returns when the shown state already matches.
    if (wanted == !head_->isHidden())
        return;
    if (!wanted) {
        // Kept while hidden, so coming back costs nothing; it comes back as a
        // fresh one would: nothing typed, no draft or reply open, and the
        // day-plan card entering.
        composer_->reset();
        dayPlan_->closeDraft();
        dayPlan_->enterAgain();
        if (messages_)
            messages_->resetReplies();
    }
    head_->setVisible(wanted);
}

void TaskPage::buildHeadGroup()
{
    head_ = new QWidget;
    auto *box = new QVBoxLayout(head_);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(24);
    // Whether the message list exists is decided once, from the scope and inbox at build time.
    if (model_->scope() == QLatin1String("mine") && env_.inbox) {
        messages_ = new AgentMessageList(env_.inbox, env_.tasks, std::nullopt, head_);
        box->addWidget(messages_);
    }
    DayPlanCard::CheckInFactory checkIn;
    if (OKRStore *okrs = env_.okrs)
        checkIn = [okrs]() -> QWidget * { return new CheckInCard(okrs); };
    dayPlan_ = new DayPlanCard(env_.auth, checkIn, head_);
    box->addWidget(dayPlan_);
    composer_ = new Composer(Composer::placeholderText,
                             [tasks = env_.tasks](const QuickAddParser::Result &typed) { addTask(tasks, typed.toNewTask()); },
                             env_.ui, head_);
    box->addWidget(composer_);
    // Index 1 places the group after the header and before the list.
    column_->insertWidget(1, head_);
    // Fills the new day plan's counts and adds its controls to the tab chain.
    refreshCounts();
    orderTabs();
}

std::optional<QRect> TaskPage::selectedRowInColumn() const
{
    const std::optional<QString> &id = model_->selectedId();
    if (!id || !scroll_->widget())
        return std::nullopt;
    const QRect row = list_->rowRect(*id);
    if (row.isEmpty())
        return std::nullopt;
    // Converts the row from list coordinates to the scroll content's coordinates, the space the
    // scroll bar's value measures.
    return QRect(list_->mapTo(scroll_->widget(), row.topLeft()), row.size());
}

void TaskPage::keepSelectionInView()
{
    // Any follow-up waiting on a range change is dropped; this pass decides afresh.
    disconnect(followOnRange_);
    const std::optional<QString> &id = model_->selectedId();
    const std::optional<QRect> row = selectedRowInColumn();
    const bool sameRow = id && *id == shownSelection_;
    // The new rectangle is always recorded, so the next relisting compares against the current
    // position.
    const QRect before = std::exchange(shownSelectionRect_, row.value_or(QRect()));
    shownSelection_ = row ? *id : QString();
    // Nothing is followed when the row is not drawn, the selection changed, or the row stayed at
    // the same height.
    if (!row || !sameRow || before.top() == row->top())
        return;
    // Only a row the member could see is followed: one scrolled away from on
    // purpose stays where the member left it.
    const int top = scroll_->verticalScrollBar()->value();
    const int bottom = top + scroll_->viewport()->height();
    if (before.bottom() < top || before.top() > bottom)
        return;
    // Example: viewport 0–600, the row was at 500–540 and is now at 900–940. It was visible and no
    // longer is, so the view scrolls.
    if (row->top() >= top && row->bottom() <= bottom)
        return;
    scrollToSelection();
    // When the column grew with the move, the scroll range catches up on a
    // layout pass still to come: the row is followed once more then.
    QScrollBar *bar = scroll_->verticalScrollBar();
    // Example: new centre 920 with a 600-high viewport wants value 620. With maximum still 500
    // that is clamped, so the scroll is repeated once the range grows.
    if (row->center().y() - scroll_->viewport()->height() / 2 > bar->maximum())
        followOnRange_ = connect(bar, &QScrollBar::rangeChanged, this, [this] {
            disconnect(followOnRange_);
            scrollToSelection();
        });
}

void TaskPage::scrollToSelection()
{
    const std::optional<QRect> row = selectedRowInColumn();
    if (!row)
        return;
    // Recorded as shown, so keepSelectionInView measures later moves from here.
    shownSelection_ = *model_->selectedId();
    shownSelectionRect_ = *row;
    const int centre = row->center().y();
    QScrollBar *bar = scroll_->verticalScrollBar();
    // Centres the row, clamped to the bar's range. A centre of 900 in a 600-high viewport asks for
    // 600.
    const int target = qBound(bar->minimum(), centre - scroll_->viewport()->height() / 2, bar->maximum());
    Motion::animate(bar, "value", target, Motion::hoverEase());
}

void TaskPage::showDraftPopover(bool open)
{
    if (!open) {
        if (popover_)
            popover_->close();
        return;
    }
    // An open popover is not stacked twice.
    if (popover_)
        return;
    popover_ = new PopoverWindow(draftButton_);
    // The window deletes itself when closed.
    popover_->setAttribute(Qt::WA_DeleteOnClose);
    QWidget *checkIn = env_.okrs ? new CheckInCard(env_.okrs) : nullptr;
    popover_->content()->addWidget(
        new MirvonPopover(env_.drafts ? env_.drafts->standup() : std::nullopt, checkIn, popover_));
    // Dismissal is passed to the model so that its open state matches the closed popover.
    connect(popover_, &PopoverWindow::dismissed, model_, [this] { model_->setMirvonOpen(false); });
    popover_->open();
}

void TaskPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    model_->takeToday();
    // The window opens with the keyboard on the task list, so no control of
    // the top bar is drawn as current beside the Tasks entry.
    if (!window()->focusWidget())
        list_->setFocus(Qt::OtherFocusReason);
    // Created on every show after a hide. The first function limits it to this main window; keys
    // go to the model's handleKey.
    if (!keys_)
        keys_ = new KeyMonitor([this](const QWidget *w) { return KeyMonitor::isMainWindow(w, window()); },
                               [model = model_](Key key) { return model->handleKey(key); });
}

void TaskPage::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // While hidden, no key monitor exists, so the page's key handling is off.
    delete keys_;
    keys_ = nullptr;
}
