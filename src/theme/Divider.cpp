/*
 * Fixed height is the line's one pixel plus the vertical margins, and the line fills the contents
 * rect. The width hint is only the side margins.
 */
#include "Divider.h"

#include "Theme.h"

#include <QPainter>

Divider::Divider(QMargins margins, QWidget *parent) : QWidget(parent)
{
    setContentsMargins(margins);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(1 + margins.top() + margins.bottom());
}

QSize Divider::sizeHint() const
{
    return {contentsMargins().left() + contentsMargins().right(), height()};
}

void Divider::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(contentsRect(), Theme::border());
}
