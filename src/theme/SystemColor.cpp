/*
 * Fixed RGB values for the named system colours, one function each.
 */
#include "SystemColor.h"

namespace SystemColor {

QColor red() { return QColor(255, 59, 48); }
QColor orange() { return QColor(255, 149, 0); }
QColor yellow() { return QColor(255, 204, 0); }
QColor green() { return QColor(40, 205, 65); }
QColor blue() { return QColor(0, 122, 255); }
QColor purple() { return QColor(175, 82, 222); }
QColor pink() { return QColor(255, 45, 85); }
QColor teal() { return QColor(48, 176, 199); }
QColor indigo() { return QColor(88, 86, 214); }
QColor gray() { return QColor(142, 142, 147); }

QColor withOpacity(QColor color, double opacity)
{
    // Multiplies the existing alpha rather than replacing it: alpha 0.5 at opacity 0.4 gives 0.2.
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

} // namespace SystemColor
