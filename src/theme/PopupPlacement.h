#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

// Where a window that drops down from something on screen goes: centred on
// that anchor, on one side of it with a gap, moved inside the screen's
// available area. Pure, so every rule is tested without a display.
namespace PopupPlacement {

enum class Side { below, above };

// Below, unless it fits only above.
Side sideWithRoom(const QRect &anchor, const QSize &size, const QRect &screen, int gap);
// Below an anchor in the upper half of the screen (or of no known screen),
// above one in the lower half.
Side sideAwayFromEdge(const QRect &anchor, const QRect &screen);
// The window's top-left corner. An empty screen (none known) clamps nothing.
QPoint centredOn(const QRect &anchor, const QSize &size, const QRect &screen, Side side, int gap);

} // namespace PopupPlacement
