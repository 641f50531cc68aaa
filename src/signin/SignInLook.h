#pragma once

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QString>

class QWidget;

// The theme's colours, fonts, symbols and pointer as the sign-in views use
// them, so the views never spell a colour or a family themselves.
namespace SignInLook {

QColor accent();
QColor background();
QColor ink();
QColor muted();
QColor border();
QColor brandShade();
// The desktop's standard red, the tint of the error box.
QColor errorRed();
// The error box's tint over the window, and its text: the red a shade darker,
// since the plain red reads under 4.5:1 there.
QColor errorFill();
QColor errorInk();

// "Inter Variable" / "Fraunces" at a size in pixels (halves round up).
QFont inter(qreal size, QFont::Weight weight = QFont::Normal);
QFont fraunces(qreal size, QFont::Weight weight = QFont::DemiBold);
QFont bodyFont();
QFont smallFont();

// The symbol `name` (the names the views use, e.g. "globe") in `color`,
// `size` units square, for the device pixel ratio `dpr`.
QPixmap symbol(const QString &name, const QColor &color, int size, qreal dpr = 1.0);

// Pointing-hand pointer over a clickable widget while it is enabled.
void setHandCursor(QWidget *widget);

// "rgba(r, g, b, a)" for style sheets.
QString css(const QColor &color);

} // namespace SignInLook
