#include "ClampedText.h"

#include "LayoutChain.h"

#include <QPaintEvent>
#include <QPainter>

#include <cmath>

namespace {
// Wide enough for a short sentence before it wraps, when nothing limits it.
constexpr int naturalWidthLimit = 360;
// Characters laid out per turn of the event loop: a few milliseconds.
constexpr qsizetype slice = 8192;
} // namespace

ClampedText::ClampedText(const QString &text, const QFont &font, const QColor &color, int maximumLines, QWidget *parent)
    : QWidget(parent), clamp_(font, maximumLines), color_(color)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setFont(font);
    more_.setSingleShot(true);
    more_.setInterval(0);
    connect(&more_, &QTimer::timeout, this, &ClampedText::layOutMore);
    setText(text);
}

void ClampedText::setText(const QString &text)
{
    if (text == clamp_.text() && !accessibleName().isEmpty())
        return;
    clamp_.setText(text);
    laidOutWidth_ = -1;
    setAccessibleName(text);
    updateGeometry();
    update();
}

void ClampedText::layOutMore()
{
    if (!isVisible() || width() == laidOutWidth_)
        return;
    if (!clamp_.layOutMore(width(), slice)) {
        more_.start();
        return;
    }
    laidOutWidth_ = width();
    // The layout may have been given an estimate.
    if (clamp_.heightForWidth(width()) != height())
        LayoutChain::refresh(this);
}

void ClampedText::setColor(const QColor &color)
{
    color_ = color;
    update();
}

QStringList ClampedText::lines(int width) const
{
    QStringList shown;
    for (const TextClamp::Line &line : clamp_.layout(width).lines)
        shown.append(line.text);
    return shown;
}

int ClampedText::heightForWidth(int width) const { return clamp_.estimatedHeight(width); }

int ClampedText::hintWidth() const { return qMin(int(std::ceil(clamp_.naturalWidth(naturalWidthLimit))) + 1, naturalWidthLimit); }

QSize ClampedText::sizeHint() const
{
    const int width = hintWidth();
    // Only a hint: the layout asks heightForWidth at the width it gives.
    return {width, clamp_.estimatedHeight(width)};
}

QSize ClampedText::minimumSizeHint() const
{
    const QFontMetricsF fm(clamp_.font());
    return {qMin(hintWidth(), 40), int(std::ceil(fm.lineSpacing()))};
}

void ClampedText::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    p.setPen(color_);
    clamp_.paint(p, QPointF(0, 0), width(), event->rect());
    // The rest after the window's first paint, and only for text in sight.
    if (width() != laidOutWidth_)
        more_.start();
}
