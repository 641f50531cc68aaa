/*
 * Builds the cards' fonts and plain-text labels, rounding design sizes to whole pixels and letting
 * wrapping labels take their height from their width.
 */
#include "CardText.h"

#include "PlainText.h"
#include "Theme.h"

#include <QLabel>

namespace CardText {

// For example, qRound takes 12.5 to 13.
QFont font(qreal size, QFont::Weight weight) { return Theme::interFont(qRound(size), weight); }

QLabel *label(const QString &text, const QFont &font, const QColor &color, bool wrap, QWidget *parent)
{
    QLabel *label = PlainText::label(text, font, color);
    label->setParent(parent);
    label->setWordWrap(wrap);
    if (wrap) {
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Minimum);
        policy.setHeightForWidth(true);
        label->setSizePolicy(policy);
    }
    return label;
}

} // namespace CardText
