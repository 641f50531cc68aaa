#pragma once

#include <QAbstractButton>

class QGraphicsOpacityEffect;

// The app's button: dims to 70 % while pressed (not when disabled), the whole
// rectangle is the hit area, the pointing hand shows while it is enabled, and
// it takes no keyboard focus unless given a focus policy. Focused, Return and
// Enter click it as Space does.
// Subclasses paint with contentOpacity(); or a content widget is shown inside.
class HandButton : public QAbstractButton
{
    Q_OBJECT

public:
    explicit HandButton(QWidget *parent = nullptr);

    // Shows `content` as the button's label (mouse events go to the button).
    void setContent(QWidget *content);
    QWidget *content() const { return content_; }

    qreal contentOpacity() const { return isDown() ? 0.7 : 1.0; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool hitButton(const QPoint &pos) const override;

private:
    void updatePressedLook();

    QWidget *content_ = nullptr;
    QGraphicsOpacityEffect *dim_ = nullptr;
};
