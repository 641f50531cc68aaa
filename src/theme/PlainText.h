#pragma once

#include <QString>

// Text from the member or the service never reaches Qt's rich-text engine as
// markup: labels are set to Qt::PlainText, and tooltips (which Qt sniffs for
// HTML) go through toolTip().
namespace PlainText {

// A tooltip showing `text` literally, white space and line breaks kept.
QString toolTip(const QString &text);

} // namespace PlainText
