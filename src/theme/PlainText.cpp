#include "PlainText.h"

#include <QLabel>

namespace PlainText {

QString toolTip(const QString &text)
{
    if (text.isEmpty())
        return text;
    // Forced rich text around the escaped text: nothing inside is markup.
    return QStringLiteral("<qt><p style=\"white-space:pre-wrap\">") + text.toHtmlEscaped() + QStringLiteral("</p></qt>");
}

void setToolTip(QWidget *widget, const QString &text)
{
    widget->setToolTip(toolTip(text));
    widget->setAccessibleDescription(text);
}

} // namespace PlainText

QLabel *PlainText::label(const QString &text, const QFont &font, const QColor &color)
{
    auto *label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    // Inside a button a label would take the button's text role otherwise.
    label->setForegroundRole(QPalette::WindowText);
    return label;
}
