/*
 * Paints a checkable QAbstractButton as a pill track with a white knob, while the base class
 * supplies toggling, keyboard focus and the toggled signal. The knob sits right when checked and
 * left otherwise. Disabled switches are drawn at half opacity, and focus adds an accent ring.
 */
#include "Switch.h"

#include "HandCursor.h"
#include "Painting.h"
#include "Theme.h"

#include <QPainter>

Switch::Switch(const QString &accessibleName, QWidget *parent) : QAbstractButton(parent)
{
    setCheckable(true);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(accessibleName);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    HandCursor::apply(this);
}

void Switch::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The 2-pixel inset leaves room for the focus ring, which is drawn 1 pixel in from the edge.
    const QRectF track = QRectF(rect()).adjusted(2, 2, -2, -2);
    const QColor on = Theme::accent();
    const QColor off = Theme::hslColor(214, 20, 82);
    QColor fill = isChecked() ? on : off;
    if (!isEnabled())
        fill.setAlphaF(0.5);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawPath(Painting::capsule(track));
    // For the 36×20 size hint, the track is 32×16 and the knob 12. The knob's x is 20 when on (34
    // − 2 − 12) and 4 when off.
    const qreal knob = track.height() - 4;
    const qreal x = isChecked() ? track.right() - 2 - knob : track.left() + 2;
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(x, track.top() + 2, knob, knob));
    if (hasFocus()) {
        // The whole accent around the switch, 3:1 and more on the card. On
        // the accent track a white line inside its edge keeps the two apart.
        p.setBrush(Qt::NoBrush);
        if (isChecked()) {
            p.setPen(QPen(Qt::white, 1.5));
            p.drawPath(Painting::capsule(track.adjusted(0.75, 0.75, -0.75, -0.75)));
        }
        p.setPen(QPen(Theme::accent(), 2));
        p.drawPath(Painting::capsule(QRectF(rect()).adjusted(1, 1, -1, -1)));
    }
}
