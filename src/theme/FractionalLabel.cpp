/*
 * Draws text at a fractional pixel size by laying it out in a font of the next whole size and
 * scaling the painter by the wanted size over that size; measuring and painting share scale() and
 * flags(), so they agree. For 12.5 px the font is 13 px and the scale about 0.96.
 */
#include "FractionalLabel.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>
#include <limits>

FractionalLabel::FractionalLabel(const QString &text, const QFont &font, qreal pixelSize, QWidget *parent)
    : QWidget(parent), m_text(text), m_font(font), m_pixelSize(pixelSize), m_color(palette().color(QPalette::WindowText))
{
    // At least 1 px, so scale() never divides by zero.
    m_font.setPixelSize(std::max(1, int(std::ceil(pixelSize))));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void FractionalLabel::setColor(const QColor &color)
{
    m_color = color;
    update();
}

void FractionalLabel::setWordWrap(bool on)
{
    m_wordWrap = on;
    QSizePolicy policy = sizePolicy();
    policy.setHeightForWidth(on);
    setSizePolicy(policy);
    updateGeometry();
}

qreal FractionalLabel::scale() const
{
    return m_pixelSize / m_font.pixelSize();
}

int FractionalLabel::flags() const
{
    return Qt::AlignLeft | Qt::AlignVCenter | (m_wordWrap ? Qt::TextWordWrap : 0);
}

QSizeF FractionalLabel::textSize(qreal width) const
{
    const qreal s = scale();
    // The width is turned into font units before layout, and the height is left nearly unbounded
    // so only the width wraps.
    const QRectF room(0, 0, width / s, std::numeric_limits<int>::max() / 2);
    return QFontMetricsF(m_font).boundingRect(room, flags(), m_text).size() * s;
}

QSize FractionalLabel::sizeHint() const
{
    const QSizeF line = textSize(std::numeric_limits<int>::max() / 2);
    return {int(std::ceil(line.width())), int(std::ceil(line.height()))};
}

QSize FractionalLabel::minimumSizeHint() const
{
    if (!m_wordWrap)
        return sizeHint();
    // The widest word on a line of its own.
    qreal widest = 0;
    const QFontMetricsF metrics(m_font);
    // Words are split at spaces only; the height is one line.
    for (const QString &word : m_text.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        widest = std::max(widest, metrics.horizontalAdvance(word) * scale());
    return {int(std::ceil(widest)), int(std::ceil(metrics.height() * scale()))};
}

int FractionalLabel::heightForWidth(int width) const
{
    return int(std::ceil(textSize(width).height()));
}

void FractionalLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(m_font);
    painter.setPen(m_color);
    const qreal s = scale();
    // The rectangle is divided by the scale so that, once scaled, it fills the widget.
    painter.scale(s, s);
    painter.drawText(QRectF(0, 0, width() / s, height() / s), flags(), m_text);
}
