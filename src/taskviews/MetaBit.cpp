#include "MetaBit.h"

#include "Icons.h"
#include "Theme.h"

#include <QPainter>

#include <cmath>

namespace {
constexpr int gap = 3, iconSize = 9;
QFont bitFont() { return Theme::interFont(11); }
} // namespace

MetaBit::MetaBit(const QString &icon, const QString &text, const QColor &tint, QWidget *parent)
    : QWidget(parent), icon_(icon), text_(text), tint_(tint)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QSize MetaBit::sizeHint() const
{
    const QFontMetricsF fm(bitFont());
    const int width = text_.isEmpty() ? iconSize : iconSize + gap + int(std::ceil(fm.horizontalAdvance(text_))) + 1;
    return {width, int(std::ceil(fm.height()))};
}

QSize MetaBit::minimumSizeHint() const { return {iconSize, QFontMetrics(bitFont()).height()}; }

void MetaBit::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal midY = height() / 2.0;
    p.save();
    p.setOpacity(0.7);
    Icons::paint(p, icon_, tint_, QRectF(0, midY - iconSize / 2.0, iconSize, iconSize));
    p.restore();
    if (text_.isEmpty())
        return;
    const QFontMetricsF fm(bitFont());
    const int x = iconSize + gap;
    p.setFont(bitFont());
    p.setPen(tint_);
    p.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignVCenter | Qt::AlignLeft,
               fm.elidedText(text_, Qt::ElideRight, width() - x));
}
