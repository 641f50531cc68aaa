/*
 * Paints a section card: the faint shadow first, then the surface fill with its inside border,
 * with a square top-left corner.
 */
#include "SectionCard.h"

#include "Painting.h"
#include "Theme.h"

#include <QPainter>

namespace {
constexpr int roundedCorners = Painting::topRight | Painting::bottomRight | Painting::bottomLeft;
} // namespace

void SectionCard::paintCard(QPainter &painter, const QRectF &card)
{
    Painting::cardShadow(painter, card, Theme::radius, roundedCorners);
    Painting::fillAndStroke(painter, card, Theme::radius, roundedCorners, Theme::surface(), Theme::border());
}
