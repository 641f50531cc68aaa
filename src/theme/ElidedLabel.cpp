#include "ElidedLabel.h"

#include "PlainText.h"

#include <QEvent>
#include <QFontMetricsF>

#include <cmath>

ElidedLabel::ElidedLabel(QWidget *parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void ElidedLabel::setFullText(const QString &text)
{
    fullText_ = text;
    setAccessibleName(text);
    PlainText::setToolTip(this, text);
    updateGeometry();
    elide();
}

void ElidedLabel::setWidestWidth(int width)
{
    widest_ = width;
    updateGeometry();
    elide();
}

QSize ElidedLabel::sizeHint() const
{
    const QMargins m = contentsMargins();
    int width = wholeWidth();
    if (widest_ > 0)
        width = qMin(width, widest_);
    return {width + m.left() + m.right(), fontMetrics().height() + m.top() + m.bottom()};
}

QSize ElidedLabel::minimumSizeHint() const
{
    // Room for a couple of letters and the ellipsis.
    const QMargins m = contentsMargins();
    const int least = qMin(wholeWidth(), fontMetrics().horizontalAdvance(QStringLiteral("Ab…")));
    return {least + m.left() + m.right(), fontMetrics().height() + m.top() + m.bottom()};
}

void ElidedLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    elide();
}

void ElidedLabel::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        elide();
}

int ElidedLabel::wholeWidth() const
{
    // The text's fractional width, rounded up: the whole pixels of
    // horizontalAdvance may fall short of it, and elidedText then cuts a
    // text that was given the width it asked for.
    return int(std::ceil(QFontMetricsF(font()).horizontalAdvance(fullText_)));
}

void ElidedLabel::elide()
{
    const int room = contentsRect().width();
    // Setting the shown text leaves the size hints alone: they come from the
    // whole text.
    QLabel::setText(room >= wholeWidth() ? fullText_
                                         : fontMetrics().elidedText(fullText_, Qt::ElideRight, qMax(0, room)));
}
