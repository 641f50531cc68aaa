#pragma once

#include <QGraphicsEffect>
#include <QPointF>

// Draws a widget faded, scaled around an anchor and shifted, without touching
// its layout. Used while a view enters, leaves or pops; removed afterwards.
class TransitionEffect : public QGraphicsEffect
{
    Q_OBJECT
    Q_PROPERTY(qreal opacity READ opacity WRITE setOpacity)
    Q_PROPERTY(qreal scale READ scale WRITE setScale)
    Q_PROPERTY(qreal offsetY READ offsetY WRITE setOffsetY)

public:
    explicit TransitionEffect(QObject *parent = nullptr);

    qreal opacity() const { return opacity_; }
    void setOpacity(qreal opacity);
    qreal scale() const { return scale_; }
    void setScale(qreal scale);
    qreal offsetY() const { return offsetY_; }
    void setOffsetY(qreal offset);
    // Anchor of the scale as fractions of the widget (0.5, 0 = top centre).
    void setAnchor(QPointF anchor);

protected:
    void draw(QPainter *painter) override;

private:
    qreal opacity_ = 1;
    qreal scale_ = 1;
    qreal offsetY_ = 0;
    QPointF anchor_{0.5, 0.5};
};
