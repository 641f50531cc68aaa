#pragma once

#include <QString>

class QColor;
class QFont;
class QLabel;
class QWidget;

// Text from the member or the service never reaches Qt's rich-text engine as
// markup: labels are set to Qt::PlainText, and tooltips (which Qt sniffs for
// HTML) go through toolTip().
namespace PlainText {

// A tooltip showing `text` literally, white space and line breaks kept.
QString toolTip(const QString &text);
// Sets `widget`'s tooltip to toolTip(text), and its accessible description to
// the text itself: Qt reads the tooltip to assistive technology as it is,
// markup and all.
void setToolTip(QWidget *widget, const QString &text);
// A label showing `text` literally in a font and colour.
QLabel *label(const QString &text, const QFont &font, const QColor &color);

} // namespace PlainText
