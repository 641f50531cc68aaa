/*
 * Draws one meta item: a symbol at 70 % opacity, then an optional text in the same tint. The
 * static bitSize and paint are shared with the painted task rows, and the widget only stores its
 * symbol, text and tint to pass to them.
 */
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

QSize MetaBit::bitSize(const QString &text)
{
    const QFontMetricsF fm(bitFont());
    // Width is symbol 9 + gap 3 + the text's advance rounded up + 1; an advance of 20.3 gives 9 +
    // 3 + 21 + 1 = 34. An empty text gives just 9.
    const int width = text.isEmpty() ? iconSize : iconSize + gap + int(std::ceil(fm.horizontalAdvance(text))) + 1;
    return {width, int(std::ceil(fm.height()))};
}

QSize MetaBit::sizeHint() const { return bitSize(text_); }

// The minimum is the symbol alone, so a layout may shrink the item until its text is elided away.
QSize MetaBit::minimumSizeHint() const { return {iconSize, QFontMetrics(bitFont()).height()}; }

void MetaBit::paint(QPainter &p, const QRectF &r, const QString &icon, const QString &text, const QColor &tint)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const qreal midY = r.center().y();
    // The inner save limits the 0.7 opacity to the symbol, so the text is drawn at the painter's
    // own opacity.
    p.save();
    p.setOpacity(p.opacity() * 0.7);
    Icons::paint(p, icon, tint, QRectF(r.left(), midY - iconSize / 2.0, iconSize, iconSize));
    p.restore();
    if (!text.isEmpty()) {
        const QFontMetricsF fm(bitFont());
        const qreal x = r.left() + iconSize + gap;
        p.setFont(bitFont());
        p.setPen(tint);
        p.drawText(QRectF(x, r.top(), r.right() - x, r.height()), Qt::AlignVCenter | Qt::AlignLeft,
                   fm.elidedText(text, Qt::ElideRight, r.right() - x));
    }
    p.restore();
}

void MetaBit::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    paint(p, rect(), icon_, text_, tint_);
}
