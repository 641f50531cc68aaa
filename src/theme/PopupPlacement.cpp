#include "PopupPlacement.h"

#include <algorithm>

namespace PopupPlacement {

Side sideWithRoom(const QRect &anchor, const QSize &size, const QRect &screen, int gap)
{
    const bool fitsBelow = anchor.bottom() + 1 + gap + size.height() <= screen.bottom() + 1;
    const bool fitsAbove = anchor.top() - gap - size.height() >= screen.top();
    return !fitsBelow && fitsAbove ? Side::above : Side::below;
}

Side sideAwayFromEdge(const QRect &anchor, const QRect &screen)
{
    if (screen.isEmpty())
        return Side::below;
    // Compared doubled, so a screen of odd height has no rounded middle.
    const int anchorMiddle = anchor.top() + anchor.bottom() + 1;
    const int screenMiddle = screen.top() + screen.bottom() + 1;
    return anchorMiddle < screenMiddle ? Side::below : Side::above;
}

QPoint centredOn(const QRect &anchor, const QSize &size, const QRect &screen, Side side, int gap)
{
    int x = anchor.center().x() - size.width() / 2;
    int y = side == Side::below ? anchor.bottom() + 1 + gap : anchor.top() - gap - size.height();
    if (screen.isEmpty())
        return {x, y};
    // A window larger than the screen keeps its top-left corner on it.
    x = std::clamp(x, screen.left(), std::max(screen.left(), screen.right() + 1 - size.width()));
    y = std::clamp(y, screen.top(), std::max(screen.top(), screen.bottom() + 1 - size.height()));
    return {x, y};
}

} // namespace PopupPlacement
