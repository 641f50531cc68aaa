/*
 * Draws the source widget faded, scaled about a fractional anchor and shifted down, without moving
 * it in its layout; each setter stores its value and asks for a repaint. While held, draw() reuses
 * one captured pixmap for as long as its size matches the source's bounds. setHeld() and retake()
 * drop that pixmap, so the next frame captures a new one.
 */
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

void TransitionEffect::setHeld(bool held)
{
    held_ = held;
    // Holding and releasing both drop the old picture, so a held run never starts from a stale
    // one.
    retake();
}

void TransitionEffect::retake()
{
    picture_ = QPixmap();
    update();
}

void TransitionEffect::draw(QPainter *painter)
{
    QPoint offset;
    QPixmap pixmap;
    const QRectF bounds = sourceBoundingRect(Qt::LogicalCoordinates);
    // If the widget was resized, its sizes differ and the picture is taken again.
    if (held_ && !picture_.isNull() && picture_.deviceIndependentSize() == bounds.size()) {
        pixmap = picture_;
        offset = pictureOffset_;
    } else {
        // A widget's source keeps no picture of its own: each call renders
        // the widget and all its children again.
        pixmap = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
        if (held_) {
            picture_ = pixmap;
            pictureOffset_ = offset;
        }
    }
    if (pixmap.isNull())
        return;
    // For example, bounds 200×100 at the origin with anchor (0.5, 0) give (100, 0), the top
    // centre.
    const QPointF anchor(bounds.left() + anchor_.x() * bounds.width(), bounds.top() + anchor_.y() * bounds.height());
    painter->save();
    // Multiplied in, so a fade already set on the painter still applies.
    painter->setOpacity(painter->opacity() * opacity_);
    painter->translate(0, offsetY_);
    // Scaling between the two moves to the anchor keeps the anchor point fixed while everything
    // else grows or shrinks around it.
    painter->translate(anchor);
    painter->scale(scale_, scale_);
    painter->translate(-anchor);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawPixmap(offset, pixmap);
    painter->restore();
}
