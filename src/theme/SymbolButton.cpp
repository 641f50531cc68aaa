/*
 * Paints one icon centred in a fixed-size button, in a tint and opacity set from outside, and each
 * setter repaints. At opacity zero or below, nothing is painted and mouse events pass through to
 * what lies beneath.
 */
#include "SymbolButton.h"

#include "Icons.h"

#include <QPainter>

SymbolButton::SymbolButton(const QString &symbol, int symbolSize, QSize frame, QWidget *parent)
    : HandButton(parent), symbol_(symbol), symbolSize_(symbolSize), frame_(frame)
{
    setFixedSize(frame);
}

void SymbolButton::setSymbol(const QString &symbol, const QColor &tint)
{
    symbol_ = symbol;
    tint_ = tint;
    update();
}

void SymbolButton::setVisibleOpacity(qreal opacity)
{
    opacity_ = opacity;
    setAttribute(Qt::WA_TransparentForMouseEvents, opacity <= 0);
    update();
}

void SymbolButton::paintEvent(QPaintEvent *)
{
    if (opacity_ <= 0)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Multiplied by HandButton's content opacity, so both fades apply.
    p.setOpacity(opacity_ * contentOpacity());
    const QRectF r(QRectF(rect()).center() - QPointF(symbolSize_ / 2.0, symbolSize_ / 2.0), QSizeF(symbolSize_, symbolSize_));
    Icons::paint(p, symbol_, tint_, r);
}
