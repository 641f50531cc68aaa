/*
 * A QIconEngine that draws the picture through its callback at the side asked for, and keeps each
 * side it has drawn. clone() copies both the callback and the kept pictures.
 */
#include "StatusIconEngine.h"

#include <QPainter>

namespace {
// The usual tray sizes, offered to whoever asks what there is.
constexpr int usualSides[] = {16, 22, 24, 32, 48, 64};
}

StatusIconEngine::StatusIconEngine(std::function<QPixmap(int side)> draw) : draw_(std::move(draw)) {}

void StatusIconEngine::paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state)
{
    // The device's pixel ratio sizes the picture in device pixels, so a 22-point rect on a ratio-2
    // screen asks for 44.
    const qreal scale = painter->device() ? painter->device()->devicePixelRatioF() : 1;
    QPixmap picture = pixmap(rect.size() * scale, mode, state);
    picture.setDevicePixelRatio(scale);
    const QSize shown = picture.size() / scale;
    // The square picture is centred: a 32 by 22 rect gets a side of 22, with 5 spare on each side
    // across.
    const QSize margin = (rect.size() - shown) / 2;
    painter->drawPixmap(QRect(rect.topLeft() + QPoint(margin.width(), margin.height()), shown), picture);
}

QPixmap StatusIconEngine::pixmap(const QSize &size, QIcon::Mode, QIcon::State)
{
    // Square, drawn at the side asked for, so lines and digits stay sharp.
    const int side = qMax(1, qMin(size.width(), size.height()));
    // The first request for a side inserts a null pixmap, which is drawn then and kept.
    QPixmap &picture = drawn_[side];
    if (picture.isNull())
        picture = draw_(side);
    return picture;
}

QSize StatusIconEngine::actualSize(const QSize &size, QIcon::Mode, QIcon::State)
{
    const int side = qMin(size.width(), size.height());
    return {side, side};
}

QList<QSize> StatusIconEngine::availableSizes(QIcon::Mode, QIcon::State)
{
    QList<QSize> sizes;
    for (int side : usualSides)
        sizes.append({side, side});
    return sizes;
}

QIconEngine *StatusIconEngine::clone() const { return new StatusIconEngine(*this); }
