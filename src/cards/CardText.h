#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QLabel;
class QWidget;

// Text helpers shared by the cards: the design's half-pixel sizes and labels
// that show service text literally.
namespace CardText {

// "Inter Variable" at the nearest whole pixel size.
QFont font(qreal size, QFont::Weight weight = QFont::Normal);

// PlainText::label under a parent; a wrapping label grows in height to show
// all of its text.
QLabel *label(const QString &text, const QFont &font, const QColor &color, bool wrap, QWidget *parent = nullptr);

} // namespace CardText
