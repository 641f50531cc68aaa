/*
 * Builds rounded-rectangle paths whose corners are chosen by a bitmask. The fill, border and
 * shadow helpers draw those paths, each saving and restoring the painter's state around its
 * drawing.
 */
#include "Painting.h"

#include <QPainter>

namespace Painting {

QPainterPath roundedRect(const QRectF &r, qreal radius, int corners)
{
    // The radius is capped at half the shorter side. A 40×20 rect with radius 16 gets 10, which
    // gives a capsule semicircular ends.
    const qreal rad = qMin(radius, qMin(r.width(), r.height()) / 2);
    auto radiusOf = [&](Corner c) { return (corners & c) ? rad : 0.0; };
    QPainterPath path;
    const qreal tl = radiusOf(topLeft), tr = radiusOf(topRight), br = radiusOf(bottomRight), bl = radiusOf(bottomLeft);
    // The path is traced clockwise from the top-left. Each rounded corner adds a -90° arc, and a
    // corner left out of the mask has radius 0, so its arc is skipped and the corner stays sharp.
    path.moveTo(r.left() + tl, r.top());
    path.lineTo(r.right() - tr, r.top());
    if (tr > 0)
        path.arcTo(QRectF(r.right() - 2 * tr, r.top(), 2 * tr, 2 * tr), 90, -90);
    path.lineTo(r.right(), r.bottom() - br);
    if (br > 0)
        path.arcTo(QRectF(r.right() - 2 * br, r.bottom() - 2 * br, 2 * br, 2 * br), 0, -90);
    path.lineTo(r.left() + bl, r.bottom());
    if (bl > 0)
        path.arcTo(QRectF(r.left(), r.bottom() - 2 * bl, 2 * bl, 2 * bl), 270, -90);
    path.lineTo(r.left(), r.top() + tl);
    if (tl > 0)
        path.arcTo(QRectF(r.left(), r.top(), 2 * tl, 2 * tl), 180, -90);
    path.closeSubpath();
    return path;
}

QPainterPath capsule(const QRectF &rect) { return roundedRect(rect, rect.height() / 2, all); }

void fillAndStroke(QPainter &painter, const QRectF &rect, qreal radius, int corners, const QColor &fill,
                   const QColor &border, qreal width)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawPath(roundedRect(rect, radius, corners));
    // No border is drawn for a fully transparent colour or a zero width.
    if (border.alpha() > 0 && width > 0) {
        const qreal half = width / 2;
        painter.setBrush(Qt::NoBrush);
        // The pen is centred on a rect inset by half the width, with the radius reduced to match,
        // so the whole stroke lies inside the fill. A width of 1 with radius 8 strokes a rect
        // inset 0.5 with radius 7.5.
        painter.setPen(QPen(border, width));
        painter.drawPath(roundedRect(rect.adjusted(half, half, -half, -half), qMax<qreal>(0, radius - half), corners));
    }
    painter.restore();
}

void capsuleFillAndStroke(QPainter &painter, const QRectF &rect, const QColor &fill, const QColor &border, qreal width)
{
    fillAndStroke(painter, rect, rect.height() / 2, all, fill, border, width);
}

void cardShadow(QPainter &painter, const QRectF &rect, qreal radius, int corners, qreal opacity)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    QColor shadow(0, 0, 0);
    shadow.setAlphaF(float(opacity));
    painter.setBrush(shadow);
    // There are two layers. The first is the full opacity shifted 1 px down; the second is half
    // the opacity, widened by 0.5 px at each side and reaching 1.5 px below.
    painter.drawPath(roundedRect(rect.translated(0, 1), radius, corners));
    shadow.setAlphaF(float(opacity / 2));
    painter.setBrush(shadow);
    painter.drawPath(roundedRect(rect.adjusted(-0.5, 0.5, 0.5, 1.5), radius + 0.5, corners));
    painter.restore();
}

} // namespace Painting
