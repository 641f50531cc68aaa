#pragma once

class QPainter;
class QRectF;

// The body of a list section below its tab, as the painted lists draw it: a
// full-width surface card with a square top-left corner (where the tab
// meets it), a 1-pixel border and the faint card shadow.
class SectionCard
{
public:
    SectionCard() = delete;

    // Draws the card's face (shadow, surface, border) in `card`.
    static void paintCard(QPainter &painter, const QRectF &card);
};
