#pragma once

#include <QColor>
#include <QPainterPath>
#include <QRectF>

class QPainter;

// Shapes shared by the cards, tabs and chips: rounded rectangles with chosen
// square corners, capsules, borders drawn inside the shape and the faint card
// shadow.
namespace Painting {

enum Corner { topLeft = 1, topRight = 2, bottomRight = 4, bottomLeft = 8, all = 15 };

QPainterPath roundedRect(const QRectF &rect, qreal radius, int roundedCorners = all);
QPainterPath capsule(const QRectF &rect);

// Fills the shape of `rect` and draws a `width`-pixel border inside it.
void fillAndStroke(QPainter &painter, const QRectF &rect, qreal radius, int roundedCorners, const QColor &fill,
                   const QColor &border, qreal width = 1);
void capsuleFillAndStroke(QPainter &painter, const QRectF &rect, const QColor &fill, const QColor &border,
                          qreal width = 1);
// Black at `opacity`, offset one pixel down, softened by a pixel.
void cardShadow(QPainter &painter, const QRectF &rect, qreal radius, int roundedCorners, qreal opacity = 0.04);

} // namespace Painting
