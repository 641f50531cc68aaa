/*
 * Builds the task list widget as a stack of an error label, a loading label, the empty state and a
 * painted item view over a TaskListModel. Each sectionsChanged from the window model runs refresh.
 * It picks which of the four shows from the store's loaded and error state, then hands a copy of
 * the window's listing to the row model, with collapse animations around that hand-off. An add row
 * is edited through an InlineAdd that the delegate makes. While searching, the rows are counted
 * and announced once the query has rested for querySettleMs.
 */
#include "TaskListView.h"

#include "EmptyState.h"
#include "SystemColor.h"
#include "TaskItemView.h"
#include "TaskListModel.h"
#include "TaskStore.h"
#include "Theme.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {
// A hidden, word-wrapped label; plain text so that the store's error text is shown as typed and
// never read as markup.
QLabel *message(const QFont &font, const QColor &color, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    label->hide();
    return label;
}
} // namespace

TaskListView::TaskListView(MainWindow *model, TaskStore *tasks, TaskActions *actions, OnInlineAdd onAdd,
                           QWidget *parent)
    : QWidget(parent), model_(model), tasks_(tasks), onAdd_(std::move(onAdd))
{
    auto *box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    // The global qualifier picks this file's helper over the member TaskListView::message(), which
    // has the same name.
    error_ = ::message(Theme::interFont(12), SystemColor::red(), this);
    loading_ = ::message(Theme::interFont(13), Theme::muted(), this);
    loading_->setText(loadingText);
    empty_ = new EmptyState(this);
    empty_->hide();

    rows_ = new TaskListModel(this);
    items_ = new TaskItemView(actions, this);
    items_->setAccessibleName(tr("Tasks"));
    items_->onOpen = [model](const MTask &task) { model->openTask(task.id); };
    items_->onSelect = [model](const QString &id) { model->selectTask(id); };
    items_->onToggle = [model](const QString &sectionId) {
        // The callback only carries the section's id, so a Section is made with just that id set.
        MainWindow::Section section;
        section.id = sectionId;
        model->toggleCollapsed(section);
    };
    items_->onAddRow = [this](const QString &sectionId) { beginInlineAdd(sectionId); };
    // An add row's field adds with the defaults its section has when the
    // line is submitted, and hides when editing ends (the row is painted
    // again), keeping what it holds for the next edit.
    items_->rowDelegate()->setEditorMaker({
        // The add row's section id comes from GroupRole. The tag is read when the editor is made;
        // the second function below refreshes it when the editor is kept for another listing.
        [this](QWidget *parent, const QModelIndex &index) -> QWidget * {
            const QString sectionId = index.data(TaskItemModel::GroupRole).toString();
            auto *add = new InlineAdd(
                rows_->tag(sectionId),
                [this, sectionId](const QuickAddParser::Result &typed) {
                    // Defaults are looked up at submit time, so a relisting that changed them is
                    // honoured. If the section has lost its add row, the typed line is dropped.
                    if (const std::optional<InlineAdd::Defaults> defaults = rows_->defaults(sectionId);
                        defaults && onAdd_)
                        onAdd_(typed, *defaults);
                },
                parent);
            connect(add, &InlineAdd::editingChanged, this, [this, add](bool editing) {
                // Repainting the rectangle the field covered lets the painted add row show again
                // once the field hides.
                add->setVisible(editing);
                items_->viewport()->update(add->geometry());
            });
            return add;
        },
        [this](QWidget *editor, const QModelIndex &index) {
            if (auto *add = qobject_cast<InlineAdd *>(editor))
                add->setTag(rows_->tag(index.data(TaskItemModel::GroupRole).toString()));
        },
    });
    items_->setItemModel(rows_);
    // The list takes the keyboard through its painted rows.
    setFocusProxy(items_);
    // Added in stacking order; the trailing stretch keeps whichever is visible at the top.
    for (QWidget *w : {static_cast<QWidget *>(error_), static_cast<QWidget *>(loading_),
                       static_cast<QWidget *>(empty_), static_cast<QWidget *>(items_)})
        box->addWidget(w);
    box->addStretch();

    // The store's loaded state and error come through the window's
    // announcement too, on the turn after the delivery.
    connect(model, &MainWindow::sectionsChanged, this, &TaskListView::refresh);
    connect(model, &MainWindow::selectedIdChanged, this, [this] { items_->setSelectedKey(model_->selectedId()); });
    connect(model, &MainWindow::completing, items_, &TaskItemView::expectCompletion);
    items_->setSelectedKey(model_->selectedId());

    querySettled_.setSingleShot(true);
    querySettled_.setInterval(querySettleMs);
    connect(&querySettled_, &QTimer::timeout, this, &TaskListView::tellResults);
    // Each query change restarts the single-shot timer, so only a pause of querySettleMs in typing
    // reaches tellResults.
    connect(model, &MainWindow::queryChanged, this, [this] {
        // A cleared query is not told: the list it gives back is the view's.
        if (model_->isSearching())
            querySettled_.start();
        else
            querySettled_.stop();
    });
    // Sets the initial state before the first sectionsChanged arrives.
    refresh();
}

void TaskListView::refresh()
{
    // Failure only counts before a first load. Once loaded, a later error leaves the last listing
    // on screen: with loaded true and an error set, failed is false.
    const bool failed = tasks_->lastError() && !tasks_->loaded();
    const bool loaded = tasks_->loaded();
    error_->setVisible(failed);
    if (failed)
        error_->setText(errorPrefix + *tasks_->lastError());
    loading_->setVisible(!failed && !loaded);

    // While loading or failed the model gets an empty listing. That makes none true and hides the
    // item view.
    auto listing = std::make_shared<MainWindow::Listing>();
    if (!failed && loaded)
        *listing = model_->listing();
    const bool searching = model_->isSearching();
    const bool none = listing->parts.isEmpty();
    // The empty state needs a successful load. While loading, none is true but only the loading
    // label shows.
    const bool empty = !failed && loaded && none;
    empty_->setVisible(empty);
    if (empty)
        empty_->setState(model_->view(), searching);
    items_->setVisible(!none);
    results_ = 0;
    if (searching)
        for (const MainWindow::Listing::Part &part : std::as_const(listing->parts))
            results_ += int(part.rows.size());

    const QSet<QString> collapsed = model_->collapsed();
    // A section that closes takes its card away as one.
    for (const QString &id : collapsed)
        if (!collapsed_.contains(id))
            items_->expectGroupExit(id);
    rows_->setListing(std::move(listing), collapsed, model_->view(), searching);
    // A section that opened plays its card's entry.
    for (const QString &id : std::as_const(collapsed_))
        if (!collapsed.contains(id) && rows_->sectionIds().contains(id))
            items_->playGroupEntry(id);
    collapsed_ = collapsed;
}

void TaskListView::tellResults()
{
    // The timer may fire after the query was cleared or before the store has loaded; nothing is
    // told then.
    if (!model_->isSearching() || !tasks_->loaded())
        return;
    if (results_ == 0)
        items_->tell(tr("No results"));
    else if (results_ == 1)
        items_->tell(tr("1 result"));
    else
        items_->tell(tr("%1 results").arg(results_));
}

QLabel *TaskListView::message() const
{
    // isHidden reflects the explicit show/hide set in refresh, so this answers even while the
    // widget itself is off screen.
    if (!error_->isHidden())
        return error_;
    if (!loading_->isHidden())
        return loading_;
    return nullptr;
}

InlineAdd *TaskListView::inlineAdd(const QString &sectionId) const
{
    // The row's open editor, if any. qobject_cast yields null when none is open.
    return qobject_cast<InlineAdd *>(items_->rowEditor(TaskListModel::addRowKey(sectionId)));
}

InlineAdd *TaskListView::beginInlineAdd(const QString &sectionId)
{
    // A negative row means the section has no add row now, for example because it is collapsed.
    const int row = rows_->rowOf(TaskListModel::addRowKey(sectionId));
    if (row < 0)
        return nullptr;
    // Opening the row makes the delegate build the field through the editor maker. beginEditing
    // then shows it through editingChanged.
    items_->edit(rows_->index(row, 0));
    InlineAdd *add = inlineAdd(sectionId);
    if (add)
        add->beginEditing();
    return add;
}

QRect TaskListView::rowRect(const QString &taskId) const
{
    const QRect rect = items_->itemRect(taskId);
    // Empty when the row is not laid out or the list is hidden. Otherwise the rectangle is shifted
    // by the viewport's offset within this widget.
    if (rect.isEmpty() || items_->isHidden())
        return {};
    return rect.translated(items_->viewport()->mapTo(this, QPoint(0, 0)));
}
