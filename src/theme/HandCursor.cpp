/*
 * Sets the pointer shape from the widget's enabled state, now and on each EnabledChange.
 */
#include "HandCursor.h"

#include <QEvent>
#include <QWidget>

void HandCursor::apply(QWidget *widget)
{
    // One filter per widget: a direct HandCursor child means it is already applied.
    if (!widget->findChild<HandCursor *>(QString(), Qt::FindDirectChildrenOnly))
        new HandCursor(widget);
}

HandCursor::HandCursor(QWidget *widget) : QObject(widget), widget_(widget)
{
    widget->installEventFilter(this);
    update();
}

bool HandCursor::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == widget_ && event->type() == QEvent::EnabledChange)
        update();
    return QObject::eventFilter(watched, event);
}

void HandCursor::update()
{
    widget_->setCursor(widget_->isEnabled() ? Qt::PointingHandCursor : Qt::ArrowCursor);
}
