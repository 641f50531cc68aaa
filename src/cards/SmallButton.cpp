/*
 * A compact button drawn entirely in paintEvent: a rounded box, then an optional icon and the
 * label centred together. sizeHint measures the same content width as paintEvent, plus padding, so
 * a change to one needs the same change in the other. setLabel measures again when the text
 * changes, and an enabled change repaints because opacity depends on it.
 */
#include "SmallButton.h"

#include "CardText.h"
#include "Icons.h"
#include "KeyboardReach.h"
#include "Painting.h"
#include "Theme.h"

#include <QEvent>
#include <QPainter>

#include <cmath>

namespace {
constexpr int padX = 9;
constexpr int padY = 5;
constexpr int symbolSize = 9;
constexpr int iconGap = 4;
constexpr int radius = 6;

QFont labelFont() { return CardText::font(11.5, QFont::Medium); }
} // namespace

SmallButton::SmallButton(const QString &label, const QString &icon, bool primary, QWidget *parent)
    : HandButton(parent), icon_(icon), primary_(primary)
{
    setText(label);
    setFont(labelFont());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The focus ring's radius matches the corner radius, and its fill follows primary.
    KeyboardReach::enable(this, radius, primary ? KeyboardReach::Fill::accent : KeyboardReach::Fill::plain);
}

void SmallButton::setLabel(const QString &label)
{
    // An unchanged label skips the relayout and repaint.
    if (label == text())
        return;
    setText(label);
    // The width depends on the text, so layouts must ask again.
    updateGeometry();
    update();
}

QSize SmallButton::sizeHint() const
{
    const QFontMetricsF fm(font());
    qreal width = fm.horizontalAdvance(text());
    if (!icon_.isEmpty())
        width += symbolSize + iconGap;
    // For example, text 40.3 wide with an icon gives 40.3 + 9 + 4 = 53.3, rounded up to 54, plus
    // 18 of padding: 72.
    return {int(std::ceil(width)) + 2 * padX, int(std::ceil(fm.height())) + 2 * padY};
}

void SmallButton::changeEvent(QEvent *event)
{
    // paintEvent reads isEnabled for its opacity, so an enabled change needs a repaint.
    if (event->type() == QEvent::EnabledChange)
        update();
    HandButton::changeEvent(event);
}

void SmallButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half opacity when disabled, multiplied by the content opacity HandButton supplies.
    p.setOpacity((isEnabled() ? 1.0 : 0.5) * contentOpacity());
    const QRectF box = QRectF(rect());
    Painting::fillAndStroke(p, box, radius, Painting::all, primary_ ? Theme::accent() : Theme::surface(),
                            primary_ ? QColor(Qt::transparent) : Theme::border());
    const QColor ink = primary_ ? QColor(Qt::white) : Theme::ink();
    const QFontMetricsF fm(font());
    qreal contentWidth = fm.horizontalAdvance(text());
    if (!icon_.isEmpty())
        contentWidth += symbolSize + iconGap;
    // Starts where icon and text together sit centred in the box.
    qreal x = (box.width() - contentWidth) / 2;
    if (!icon_.isEmpty()) {
        Icons::paint(p, icon_, ink, QRectF(x, (box.height() - symbolSize) / 2, symbolSize, symbolSize));
        x += symbolSize + iconGap;
    }
    p.setFont(font());
    p.setPen(ink);
    // The text rect runs from x to the right edge and is left-aligned, so the label follows the
    // icon directly.
    p.drawText(QRectF(x, 0, box.width() - x, box.height()), Qt::AlignLeft | Qt::AlignVCenter, text());
}
