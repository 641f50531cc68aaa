/*
 * An event filter, owned by the rows view, turns the view's focus and key events into moves of its
 * selected key, which it looks up among the rows of the view's TaskItemModel.
 */
#include "RowKeys.h"

#include "TaskItemModel.h"
#include "TaskItemView.h"

#include <QFocusEvent>
#include <QKeyEvent>

void RowKeys::enable(TaskItemView *rows)
{
    // TabFocus lets Tab reach the rows while a click leaves the focus where it was.
    rows->setFocusPolicy(Qt::TabFocus);
    rows->installEventFilter(new RowKeys(rows));
}

RowKeys::RowKeys(TaskItemView *rows) : QObject(rows), rows_(rows) {}

void RowKeys::pick(int step)
{
    const auto *model = qobject_cast<const TaskItemModel *>(rows_->model());
    if (!model)
        return;
    const QList<TaskItem> &items = model->items();
    // This is -1 when nothing is picked or when the picked key has left the model.
    const int from = rows_->selectedKey() ? model->rowOf(*rows_->selectedKey()) : -1;
    if (from < 0) {
        for (const TaskItem &item : items)
            if (item.kind == TaskItem::Kind::task) {
                rows_->setSelectedKey(item.key);
                return;
            }
        return;
    }
    // Rows of other kinds are stepped over, and at either end the pick stays where it is.
    for (int row = from + step; row >= 0 && row < items.size(); row += step)
        if (items[row].kind == TaskItem::Kind::task) {
            rows_->setSelectedKey(items[row].key);
            return;
        }
}

bool RowKeys::eventFilter(QObject *, QEvent *event)
{
    switch (event->type()) {
    case QEvent::FocusIn:
        pick(0);
        break;
    case QEvent::FocusOut:
        rows_->setSelectedKey(std::nullopt);
        break;
    case QEvent::KeyPress: {
        const auto *key = static_cast<QKeyEvent *>(event);
        // With any modifier other than the keypad's, the key goes on unhandled.
        if (key->modifiers() & ~Qt::KeypadModifier)
            break;
        switch (key->key()) {
        case Qt::Key_Up: pick(-1); return true;
        case Qt::Key_Down: pick(1); return true;
        case Qt::Key_Space:
            if (const auto picked = rows_->selectedKey())
                rows_->pressRow(*picked);
            return true;
        default: break;
        }
        break;
    }
    default:
        break;
    }
    return false;
}
