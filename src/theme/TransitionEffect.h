#pragma once

#include <QGraphicsEffect>
#include <QPixmap>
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
    // While held, the widget is drawn from one picture of it, taken at the
    // first frame, so a frame of the motion repaints none of its children.
    // A child's own repaint does not reach the picture: retake() takes it
    // afresh after the content changed.
    void setHeld(bool held);
    void retake();

protected:
    void draw(QPainter *painter) override;

private:
    qreal opacity_ = 1;
    qreal scale_ = 1;
    qreal offsetY_ = 0;
    QPointF anchor_{0.5, 0.5};
    bool held_ = false;
    QPixmap picture_;
    QPoint pictureOffset_;
};
