/*
 * Paints a task's round check box and derives its colours from doneness, clamped to 0..1. Doneness
 * blends the ring from its open colour to the accent and fades the accent fill in from
 * transparent.
 */
#include "TaskCheck.h"

#include "Icons.h"
#include "Theme.h"

#include <QPainter>

namespace {
QColor mix(const QColor &a, const QColor &b, qreal t)
{
    // Each channel is interpolated, alpha included; t = 0.5 between grey and accent lands halfway
    // on every channel.
    t = qBound<qreal>(0, t, 1);
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t), float(a.greenF() + (b.greenF() - a.greenF()) * t),
                            float(a.blueF() + (b.blueF() - a.blueF()) * t),
                            float(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}
QColor faded(QColor c, qreal opacity)
{
    c.setAlphaF(float(c.alphaF() * opacity));
    return c;
}
} // namespace

QColor TaskCheck::outlineColorFor(qreal doneness, bool hovering)
{
    const QColor open = hovering ? faded(Theme::accent(), 0.7) : faded(Theme::muted(), 0.5);
    return mix(open, Theme::accent(), doneness);
}

QColor TaskCheck::fillColorFor(qreal doneness) { return faded(Theme::accent(), qBound<qreal>(0, doneness, 1)); }

void TaskCheck::paintBox(QPainter &p, const QPointF &centre, qreal doneness, qreal pop, bool hovering)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(centre);
    // Translating to the centre first makes pop scale the box about its centre rather than the
    // painter's origin.
    p.scale(pop, pop);
    const QRectF box(-boxSize / 2.0, -boxSize / 2.0, boxSize, boxSize);
    p.setPen(Qt::NoPen);
    p.setBrush(fillColorFor(doneness));
    p.drawEllipse(box);
    const qreal line = 1.5;
    p.setPen(QPen(outlineColorFor(doneness, hovering), line));
    p.setBrush(Qt::NoBrush);
    // The ring is inset by half the pen width, so the whole 1.5-pixel stroke stays inside the
    // 18-pixel box.
    p.drawEllipse(box.adjusted(line / 2, line / 2, -line / 2, -line / 2));
    const qreal mark = qBound<qreal>(0, doneness, 1);
    if (mark > 0) {
        p.setOpacity(p.opacity() * mark);
        // The mark grows from 40 % to full size as doneness reaches 1 (0.5 gives 0.7), and its
        // opacity follows the same value.
        const qreal scale = 0.4 + 0.6 * doneness;
        p.scale(scale, scale);
        Icons::paint(p, QStringLiteral("checkmark"), Qt::white, QRectF(-5, -5, 10, 10));
    }
    p.restore();
}
