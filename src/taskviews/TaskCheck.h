#pragma once

#include "HandButton.h"

#include <functional>

class PopOnTrue;
class QPainter;

// The round check box of a task row: an 18-pixel ring (grey, accent at 70 %
// while hovered), a filled accent disc with a white check mark when done.
// Turning done springs the fill and mark in and pops the box to 1.3 times;
// turning open springs back without a pop; a box not yet shown takes each
// value as it is. A click only runs the action: the box changes when its
// owner sets a new `done`.
class TaskCheck : public HandButton
{
    Q_OBJECT
    Q_PROPERTY(qreal doneness READ doneness WRITE setDoneness)

public:
    explicit TaskCheck(QWidget *parent = nullptr);

    void setDone(bool done);
    bool done() const { return done_; }
    void setAction(std::function<void()> action) { action_ = std::move(action); }

    bool hovering() const { return hovering_; }
    // What is drawn now (between the open and done looks while animating).
    QColor outlineColor() const;
    QColor fillColor() const;
    qreal markScale() const { return 0.4 + 0.6 * doneness_; }
    qreal markOpacity() const { return doneness_; }
    qreal popScale() const;

    qreal doneness() const { return doneness_; }
    void setDoneness(qreal value);

    // The box's look around `centre`, shared with the painted task rows.
    static void paintBox(QPainter &painter, const QPointF &centre, qreal doneness, qreal pop, bool hovering);
    static QColor outlineColorFor(qreal doneness, bool hovering);
    static QColor fillColorFor(qreal doneness);

    static constexpr int boxSize = 18;
    // Room around the box for the pop.
    static constexpr int margin = 3;
    QSize sizeHint() const override { return {boxSize + 2 * margin, boxSize + 2 * margin}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool event(QEvent *event) override;

private:
    std::function<void()> action_;
    PopOnTrue *pop_;
    bool done_ = false;
    bool initialised_ = false;
    bool shownOnce_ = false;
    bool hovering_ = false;
    qreal doneness_ = 0;
};
