#include "TransitionEffect.h"

#include <QPainter>

TransitionEffect::TransitionEffect(QObject *parent) : QGraphicsEffect(parent) {}

void TransitionEffect::setOpacity(qreal opacity)
{
    opacity_ = opacity;
    update();
}

void TransitionEffect::setScale(qreal scale)
{
    scale_ = scale;
    update();
}

void TransitionEffect::setOffsetY(qreal offset)
{
    offsetY_ = offset;
    update();
}

void TransitionEffect::setAnchor(QPointF anchor)
{
    anchor_ = anchor;
    update();
}

void TransitionEffect::draw(QPainter *painter)
{
    QPoint offset;
    const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
    if (pixmap.isNull())
        return;
    const QRectF bounds = sourceBoundingRect(Qt::LogicalCoordinates);
    const QPointF anchor(bounds.left() + anchor_.x() * bounds.width(), bounds.top() + anchor_.y() * bounds.height());
    painter->save();
    painter->setOpacity(painter->opacity() * opacity_);
    painter->translate(0, offsetY_);
    painter->translate(anchor);
    painter->scale(scale_, scale_);
    painter->translate(-anchor);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawPixmap(offset, pixmap);
    painter->restore();
}
