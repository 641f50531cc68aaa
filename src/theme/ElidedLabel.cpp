#include "ElidedLabel.h"

#include "PlainText.h"

#include <QEvent>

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
    int width = fontMetrics().horizontalAdvance(fullText_);
    if (widest_ > 0)
        width = qMin(width, widest_);
    return {width + m.left() + m.right(), fontMetrics().height() + m.top() + m.bottom()};
}

QSize ElidedLabel::minimumSizeHint() const
{
    // Room for a couple of letters and the ellipsis.
    const QMargins m = contentsMargins();
    const int least = qMin(fontMetrics().horizontalAdvance(fullText_), fontMetrics().horizontalAdvance(QStringLiteral("Ab…")));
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

void ElidedLabel::elide()
{
    const int room = contentsRect().width();
    // Setting the shown text leaves the size hints alone: they come from the
    // whole text.
    QLabel::setText(fontMetrics().elidedText(fullText_, Qt::ElideRight, qMax(0, room)));
}
