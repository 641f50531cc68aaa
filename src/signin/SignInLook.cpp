/*
 * Thin forwards to Theme, SystemColor, Icons and HandCursor. Only the error colours, the font
 * sizes and the css text add any work of their own.
 */
#include "SignInLook.h"

#include "HandCursor.h"
#include "Icons.h"
#include "SystemColor.h"
#include "Theme.h"

#include <QWidget>

namespace SignInLook {

QColor accent() { return Theme::accent(); }
QColor background() { return Theme::background(); }
QColor ink() { return Theme::ink(); }
QColor muted() { return Theme::muted(); }
QColor border() { return Theme::border(); }
QColor brandShade() { return Theme::brandShade(); }
QColor errorRed() { return SystemColor::red(); }
// The error red blended at 20/255 over the window background.
QColor errorFill() { return Theme::blended(errorRed(), 20 / 255.0, background()); }
QColor errorInk() { return Theme::readableOn(errorRed(), errorFill()); }

// Fractional sizes are rounded by qRound, so 12.5 becomes 13.
QFont inter(qreal size, QFont::Weight weight) { return Theme::interFont(qRound(size), weight); }
QFont fraunces(qreal size, QFont::Weight weight)
{
    QFont font = Theme::displayFont(qRound(size));
    // The display font's own weight is replaced by the one asked for, which is DemiBold by
    // default.
    font.setWeight(weight);
    return font;
}
QFont bodyFont() { return Theme::bodyFont(); }
QFont smallFont() { return Theme::smallFont(); }

QPixmap symbol(const QString &name, const QColor &color, int size, qreal dpr)
{
    return Icons::pixmap(name, color, size, dpr);
}

void setHandCursor(QWidget *widget)
{
    HandCursor::apply(widget);
}

QString css(const QColor &color)
{
    // Alpha is written with three decimals: an alpha of 110 gives 0.431.
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alphaF(), 0, 'f', 3);
}

} // namespace SignInLook
