#pragma once

#include <QColor>

class QPainter;
class QPointF;

// The round check box of a task row, as the painted rows draw it: an
// 18-pixel ring (grey, accent at 70 % while hovered), a filled accent disc
// with a white check mark when done. `doneness` runs from 0 (open) to 1
// (done) while the fill springs; `pop` scales the whole box.
class TaskCheck
{
public:
    TaskCheck() = delete;

    static void paintBox(QPainter &painter, const QPointF &centre, qreal doneness, qreal pop, bool hovering);
    static QColor outlineColorFor(qreal doneness, bool hovering);
    static QColor fillColorFor(qreal doneness);

    static constexpr int boxSize = 18;
    // The box takes clicks this far beyond its ring: an 18-pixel target is
    // easy to miss by a pixel.
    static constexpr int hitSlop = 3;
};
