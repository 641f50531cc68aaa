#pragma once

#include <QString>

class QColor;
class QFont;
class QLabel;

// Text from the member or the service never reaches Qt's rich-text engine as
// markup: labels are set to Qt::PlainText, and tooltips (which Qt sniffs for
// HTML) go through toolTip().
namespace PlainText {

// A tooltip showing `text` literally, white space and line breaks kept.
QString toolTip(const QString &text);
// A label showing `text` literally in a font and colour.
QLabel *label(const QString &text, const QFont &font, const QColor &color);

} // namespace PlainText
