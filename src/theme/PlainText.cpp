#include "PlainText.h"

namespace PlainText {

QString toolTip(const QString &text)
{
    if (text.isEmpty())
        return text;
    // Forced rich text around the escaped text: nothing inside is markup.
    return QStringLiteral("<qt><p style=\"white-space:pre-wrap\">") + text.toHtmlEscaped() + QStringLiteral("</p></qt>");
}

} // namespace PlainText
