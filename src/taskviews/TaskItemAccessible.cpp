/*
 * Gives a TaskItemView an accessible tree: a list interface whose children are per-row interfaces.
 * The children are made on demand in child() and registered with QAccessible under each row's key.
 * A row interface holds only a guarded view pointer and its key, and finds its row in the model on
 * every call. It therefore answers for wherever the row now sits and reports itself invalid once
 * the key is gone.
 */
#include "TaskItemAccessible.h"

#include "TaskItemModel.h"
#include "TaskItemView.h"

#include <QPointer>
#include <QWindow>

namespace {

// One row of the list, found again by its key on every question, so it
// follows its row through moves and turns invalid once the row went.
class TaskRowAccessible : public QAccessibleInterface, public QAccessibleActionInterface
{
public:
    TaskRowAccessible(TaskItemView *view, const QString &key) : view_(view), key_(key) {}

    const QString &key() const { return key_; }

    // Returns -1 when the view was destroyed (the QPointer reads null), when the view has no
    // model, or when the key has left the model; every other method starts from this.
    int row() const
    {
        const TaskItemModel *model = view_ ? view_->itemModel() : nullptr;
        return model ? model->rowOf(key_) : -1;
    }

    bool isValid() const override { return row() >= 0; }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override
    {
        return view_ && view_->window() ? view_->window()->windowHandle() : nullptr;
    }

    QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(view_.data()); }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }

    QString text(QAccessible::Text t) const override
    {
        const int r = row();
        if (r < 0 || t != QAccessible::Name)
            return {};
        // An add row takes its name from the view. Other rows use the model's spoken text, falling
        // back to the display text when that is empty.
        if (view_->itemModel()->item(r).kind == TaskItem::Kind::addRow)
            return view_->addRowName(r);
        const QModelIndex index = view_->itemModel()->index(r);
        const QString spoken = index.data(Qt::AccessibleTextRole).toString();
        return spoken.isEmpty() ? index.data(Qt::DisplayRole).toString() : spoken;
    }
    void setText(QAccessible::Text, const QString &) override {}

    QRect rect() const override
    {
        const int r = row();
        if (r < 0)
            return {};
        const QRect local = view_->itemRect(r);
        // itemRect is in viewport coordinates; only the top-left is mapped to the screen, and the
        // size is kept.
        return QRect(view_->viewport()->mapToGlobal(local.topLeft()), local.size());
    }

    QAccessible::Role role() const override
    {
        const int r = row();
        if (r < 0)
            return QAccessible::NoRole;
        switch (view_->itemModel()->item(r).kind) {
        case TaskItem::Kind::task:
            return QAccessible::CheckBox;
        case TaskItem::Kind::tab:
            // A tab that collapses its section is pressed like a button.
            return view_->itemModel()->item(r).toggles ? QAccessible::Button : QAccessible::Heading;
        case TaskItem::Kind::heading:
            return QAccessible::Heading;
        case TaskItem::Kind::addRow:
            return QAccessible::Button;
        }
        return QAccessible::NoRole;
    }

    QAccessible::State state() const override
    {
        QAccessible::State s;
        const int r = row();
        if (r < 0) {
            s.invalid = true;
            return s;
        }
        const TaskItem &item = view_->itemModel()->item(r);
        const QRect local = view_->itemRect(r);
        // A row is offscreen when the view is hidden or the row lies outside the viewport's
        // visible region, for example when it is scrolled past.
        s.offscreen = !view_->isVisible() || !view_->viewport()->visibleRegion().intersects(local);
        switch (item.kind) {
        case TaskItem::Kind::task:
            s.checkable = true;
            s.checked = item.task->done;
            s.selectable = true;
            s.focusable = true;
            // A task row is focused only when it is selected and the view has keyboard focus.
            // Toggling tabs and add rows are focused through the view's keyed row instead.
            s.selected = view_->selectedKey() == key_;
            s.focused = s.selected && view_->hasFocus();
            break;
        case TaskItem::Kind::tab:
            if (item.toggles) {
                s.expandable = true;
                s.collapsed = item.collapsed;
                s.expanded = !item.collapsed;
                s.focusable = true;
                s.focused = view_->keyedRow() == key_;
            }
            break;
        case TaskItem::Kind::addRow:
            s.focusable = true;
            s.focused = view_->keyedRow() == key_;
            break;
        case TaskItem::Kind::heading:
            break;
        }
        return s;
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface *>(this) : nullptr;
    }

    QStringList actionNames() const override
    {
        const int r = row();
        if (r < 0)
            return {};
        const TaskItem &item = view_->itemModel()->item(r);
        switch (item.kind) {
        case TaskItem::Kind::task:
            return {toggleAction(), setFocusAction()};
        case TaskItem::Kind::tab:
            return item.toggles ? QStringList{toggleAction()} : QStringList();
        case TaskItem::Kind::addRow:
            return {pressAction()};
        default:
            return {};
        }
    }

    void doAction(const QString &name) override
    {
        // Names this row does not offer are ignored, so nothing reaches a heading. Every offered
        // action other than set-focus, toggle and press alike, goes to pressRow.
        if (!isValid() || !actionNames().contains(name))
            return;
        if (name == setFocusAction())
            view_->selectRow(key_);
        else
            view_->pressRow(key_);
    }

    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    QPointer<TaskItemView> view_;
    QString key_;
};

QAccessibleInterface *factory(const QString &className, QObject *object)
{
    // The static_cast relies on the class-name match together with the widget check.
    if (className == QLatin1String("TaskItemView") && object && object->isWidgetType())
        return new TaskItemAccessible(static_cast<TaskItemView *>(object));
    return nullptr;
}

} // namespace

TaskItemAccessible::TaskItemAccessible(TaskItemView *view) : QAccessibleWidget(view, QAccessible::List)
{
    // Rows need dropping only when some went or the model reset; a change that only inserted,
    // moved or changed rows keeps every key.
    applied_ = QObject::connect(view, &TaskItemView::itemsApplied, view, [this] {
        const TaskItemModel *model = this->view()->itemModel();
        if (model && (model->lastChange().removed > 0 || model->lastChange().reset))
            dropGoneRows();
    });
}

TaskItemAccessible::~TaskItemAccessible()
{
    // Disconnecting first keeps the lambda, which captures this, from running on a destroyed
    // interface. The registered rows are then unregistered.
    QObject::disconnect(applied_);
    for (QAccessible::Id id : std::as_const(rows_))
        QAccessible::deleteAccessibleInterface(id);
}

void installTaskItemAccessible() { QAccessible::installFactory(factory); }

TaskItemView *TaskItemAccessible::view() const { return static_cast<TaskItemView *>(widget()); }

int TaskItemAccessible::childCount() const
{
    const TaskItemModel *model = view()->itemModel();
    return model ? model->rowCount() : 0;
}

QAccessibleInterface *TaskItemAccessible::child(int index) const
{
    const TaskItemModel *model = view()->itemModel();
    if (!model || index < 0 || index >= model->rowCount())
        return nullptr;
    const QString &key = model->item(index).key;
    // A key seen before returns its registered interface, so a row keeps one interface and one id
    // across moves.
    if (auto it = rows_.constFind(key); it != rows_.constEnd())
        return QAccessible::accessibleInterface(*it);
    auto *made = new TaskRowAccessible(view(), key);
    // The registered interface is kept by key. rows_ is mutable because this happens in a const
    // getter.
    rows_.insert(key, QAccessible::registerAccessibleInterface(made));
    return made;
}

int TaskItemAccessible::indexOfChild(const QAccessibleInterface *child) const
{
    const auto *row = dynamic_cast<const TaskRowAccessible *>(child);
    // Only rows whose parent is this list get an index: their current row, or -1 once their key
    // went.
    return row && row->parent() == this ? row->row() : -1;
}

QAccessibleInterface *TaskItemAccessible::childAt(int x, int y) const
{
    const QPoint local = view()->viewport()->mapFromGlobal(QPoint(x, y));
    // Points outside the visible viewport answer null. Otherwise the row under y is asked for, and
    // child answers null for an out-of-range row.
    if (!view()->viewport()->visibleRegion().contains(local))
        return nullptr;
    return child(view()->rowAt(local.y()));
}

QAccessibleInterface *TaskItemAccessible::focusChild() const
{
    const TaskItemModel *model = view()->itemModel();
    if (!model)
        return nullptr;
    // The view's keyed row, when there is one, is the focus child. Otherwise the selected task row
    // counts only while the view has focus.
    if (const std::optional<QString> keyed = view()->keyedRow())
        return child(model->rowOf(*keyed));
    if (!view()->hasFocus() || !view()->selectedKey())
        return nullptr;
    return child(model->rowOf(*view()->selectedKey()));
}

void TaskItemAccessible::dropGoneRows()
{
    const TaskItemModel *model = view()->itemModel();
    for (auto it = rows_.begin(); it != rows_.end();) {
        // With no model every row goes; otherwise a row goes once its key has no row. Erasing
        // through the iterator keeps the walk valid.
        if (!model || model->rowOf(it.key()) < 0) {
            QAccessible::deleteAccessibleInterface(it.value());
            it = rows_.erase(it);
        } else {
            ++it;
        }
    }
}
