#include "ConfidenceDot.h"

#include "KeyboardReach.h"
#include "PlainText.h"
#include "PopOnTrue.h"
#include "SystemColor.h"

#include <QPainter>

namespace {
constexpr int diameter = 16;
// Room around the circle for its pop and the focus ring.
constexpr int frame = 22;
} // namespace

ConfidenceDot::ConfidenceDot(const Confidence &confidence, bool selected, QWidget *parent)
    : HandButton(parent), confidence_(confidence), pop_(new PopOnTrue(1.25, this)), selected_(selected)
{
    setFixedSize(frame, frame);
    PlainText::setToolTip(this, confidence.label);
    setAccessibleName(confidence.label);
    // Checked while selected, so a screen reader tells which dot is picked;
    // a click asks the row to pick rather than toggling the dot itself.
    setCheckable(true);
    setChecked(selected);
    KeyboardReach::enable(this, frame / 2);
    pop_->setFlag(selected);
    connect(pop_, &PopOnTrue::scaleChanged, this, [this] { update(); });
}

void ConfidenceDot::setSelected(bool selected)
{
    if (selected == selected_)
        return;
    selected_ = selected;
    setChecked(selected);
    pop_->setFlag(selected);
    update();
}

void ConfidenceDot::nextCheckState() {}

qreal ConfidenceDot::popScale() const { return pop_->scale(); }

QSize ConfidenceDot::sizeHint() const { return {frame, frame}; }

void ConfidenceDot::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(contentOpacity());
    const qreal d = diameter * pop_->scale();
    const QRectF circle(QRectF(rect()).center() - QPointF(d / 2, d / 2), QSizeF(d, d));
    p.setPen(Qt::NoPen);
    p.setBrush(SystemColor::withOpacity(confidence_.color, selected_ ? 1.0 : 0.18));
    p.drawEllipse(circle);
    if (!selected_) {
        p.setPen(QPen(SystemColor::withOpacity(confidence_.color, 0.5), 1));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(circle.adjusted(0.5, 0.5, -0.5, -0.5));
    }
}
