#pragma once

#include <QColor>
#include <QList>
#include <QString>

// Every tag gets one of eight colours from its text alone, the same on every
// machine: the sum of its Unicode scalar values modulo 8 picks the colour.
namespace TagColor {

// Blue, green, orange, purple, pink, teal, orange-red, indigo.
const QList<QColor> &tagPalette();
// Index into tagPalette for the tag, text taken as it is.
int paletteIndex(const QString &tag);
QColor tagColor(const QString &tag);

} // namespace TagColor
