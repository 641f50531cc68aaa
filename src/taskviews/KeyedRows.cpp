#include "KeyedRows.h"

#include "RowKey.h"
#include "TaskItemModel.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QScrollArea>

KeyedRows::KeyedRows(QAbstractItemView *view) : QObject(view), view_(view), key_(new RowKey(view->viewport()))
{
    key_->installEventFilter(this);
    // A press reports keyed_, the row last passed to key(); with no onPress set, nothing happens.
    connect(key_, &QAbstractButton::clicked, this, [this] {
        if (onPress)
            onPress(keyed_);
    });
}

std::optional<QString> KeyedRows::keyedRow() const
{
    const TaskItemModel *model = model_;
    if (key_->hasFocus() && model && model->rowOf(keyed_) >= 0)
        return keyed_;
    return std::nullopt;
}

std::optional<QString> KeyedRows::keyedAddRow() const
{
    const std::optional<QString> keyed = keyedRow();
    // keyedRow has already checked that model_ is set and that the row index is valid.
    if (keyed && model_->item(model_->rowOf(*keyed)).kind == TaskItem::Kind::addRow)
        return keyed;
    return std::nullopt;
}

int KeyedRows::nextStop(int row, bool next) const
{
    const TaskItemModel *model = model_;
    const int rows = model ? model->rowCount() : 0;
    // Going back from -1 ends at once, while going forward from -1 starts the scan at row 0.
    if (!next && row < 0)
        return -1;
    for (int r = next ? row + 1 : row - 1; r >= 0 && r < rows; r += next ? 1 : -1) {
        const TaskItem &item = model->item(r);
        // Stops are tabs marked toggles and add rows whose widget is absent or hidden.
        if (item.kind == TaskItem::Kind::tab && item.toggles)
            return r;
        if (item.kind == TaskItem::Kind::addRow && !widgetShown(item.key))
            return r;
    }
    return -1;
}

void KeyedRows::key(const QString &rowKey, Qt::FocusReason reason)
{
    keyed_ = rowKey;
    const int row = model_->rowOf(rowKey);
    key_->setAccessibleName(keyName(row));
    key_->show();
    placeKey();
    key_->setFocus(reason);
    key_->update();
    // The host's scroll area scrolls the row into view, as it does for a
    // control Tab reaches.
    for (QWidget *w = view_->parentWidget(); w; w = w->parentWidget()) {
        if (auto *area = qobject_cast<QScrollArea *>(w)) {
            area->ensureWidgetVisible(key_, 0, key_->height());
            break;
        }
    }
}

bool KeyedRows::widgetShown(const QString &rowKey) const
{
    const QWidget *widget = widgets_.value(rowKey);
    return widget && !widget->isHidden();
}

void KeyedRows::setWidget(const QString &rowKey, QWidget *widget)
{
    // Setting the same widget again does not drop it; passing null only removes and drops the old
    // one.
    if (QWidget *old = widgets_.take(rowKey); old && old != widget)
        dropWidget(old);
    if (!widget)
        return;
    widgets_.insert(rowKey, widget);
    // Placing at once puts a new widget over its row without waiting for the next layout.
    place();
}

void KeyedRows::place()
{
    const TaskItemModel *model = model_;
    for (auto it = widgets_.begin(); it != widgets_.end();) {
        const int row = model ? model->rowOf(it.key()) : -1;
        // QPointer turns null when a widget is deleted elsewhere; such entries, and widgets whose
        // row left the model, are erased.
        if (!it.value() || row < 0) {
            if (QWidget *gone = it.value())
                dropWidget(gone);
            it = widgets_.erase(it);
            continue;
        }
        placeWidget(it.value(), row);
        ++it;
    }
    placeKey();
}

void KeyedRows::placeKey()
{
    if (key_->isHidden())
        return;
    const TaskItemModel *model = model_;
    const int row = model ? model->rowOf(keyed_) : -1;
    if (row < 0) {
        // The focus goes back to the view before hiding, so it does not leave the list when the
        // keyed row goes.
        if (key_->hasFocus())
            view_->setFocus(Qt::OtherFocusReason);
        key_->hide();
        return;
    }
    key_->setGeometry(keyRect(row));
}

bool KeyedRows::eventFilter(QObject *watched, QEvent *event)
{
    // The ring goes with the focus; the stand-in waits for the next Tab.
    if (watched == key_ && event->type() == QEvent::FocusOut)
        key_->hide();
    return QObject::eventFilter(watched, event);
}
