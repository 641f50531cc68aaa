#include "TaskCheck.h"

#include "Icons.h"
#include "Motion.h"
#include "PopOnTrue.h"
#include "Theme.h"

#include <QEvent>
#include <QPainter>

namespace {
QColor mix(const QColor &a, const QColor &b, qreal t)
{
    t = qBound<qreal>(0, t, 1);
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t), float(a.greenF() + (b.greenF() - a.greenF()) * t),
                            float(a.blueF() + (b.blueF() - a.blueF()) * t),
                            float(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}
QColor faded(QColor c, qreal opacity)
{
    c.setAlphaF(float(c.alphaF() * opacity));
    return c;
}
} // namespace

TaskCheck::TaskCheck(QWidget *parent) : HandButton(parent), pop_(new PopOnTrue(1.3, this))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(pop_, &PopOnTrue::scaleChanged, this, [this] { update(); });
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (action_)
            action_();
    });
}

void TaskCheck::setDone(bool done)
{
    if (initialised_ && done == done_)
        return;
    // Until the box is first on screen every value is its first look: a row
    // built for a finished task shows it done without a spring or a pop.
    const bool first = !initialised_ || !shownOnce_;
    initialised_ = true;
    done_ = done;
    if (first) {
        pop_->resetFlag(done);
        setDoneness(done ? 1 : 0);
        return;
    }
    pop_->setFlag(done);
    Motion::animate(this, "doneness", done ? 1.0 : 0.0, Motion::checkSpring());
}

void TaskCheck::showEvent(QShowEvent *event)
{
    shownOnce_ = true;
    HandButton::showEvent(event);
}

void TaskCheck::setDoneness(qreal value)
{
    doneness_ = value;
    update();
}

qreal TaskCheck::popScale() const { return pop_->scale(); }

QColor TaskCheck::outlineColorFor(qreal doneness, bool hovering)
{
    const QColor open = hovering ? faded(Theme::accent(), 0.7) : faded(Theme::muted(), 0.5);
    return mix(open, Theme::accent(), doneness);
}

QColor TaskCheck::fillColorFor(qreal doneness) { return faded(Theme::accent(), qBound<qreal>(0, doneness, 1)); }

QColor TaskCheck::outlineColor() const { return outlineColorFor(doneness_, hovering_); }

QColor TaskCheck::fillColor() const { return fillColorFor(doneness_); }

bool TaskCheck::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::Enter:
    case QEvent::HoverEnter:
        hovering_ = true;
        update();
        break;
    case QEvent::Leave:
    case QEvent::HoverLeave:
        hovering_ = false;
        update();
        break;
    default:
        break;
    }
    return HandButton::event(event);
}

void TaskCheck::paintBox(QPainter &p, const QPointF &centre, qreal doneness, qreal pop, bool hovering)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(centre);
    p.scale(pop, pop);
    const QRectF box(-boxSize / 2.0, -boxSize / 2.0, boxSize, boxSize);
    p.setPen(Qt::NoPen);
    p.setBrush(fillColorFor(doneness));
    p.drawEllipse(box);
    const qreal line = 1.5;
    p.setPen(QPen(outlineColorFor(doneness, hovering), line));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(box.adjusted(line / 2, line / 2, -line / 2, -line / 2));
    const qreal mark = qBound<qreal>(0, doneness, 1);
    if (mark > 0) {
        p.setOpacity(p.opacity() * mark);
        const qreal scale = 0.4 + 0.6 * doneness;
        p.scale(scale, scale);
        Icons::paint(p, QStringLiteral("checkmark"), Qt::white, QRectF(-5, -5, 10, 10));
    }
    p.restore();
}

void TaskCheck::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setOpacity(contentOpacity());
    paintBox(p, QRectF(rect()).center(), doneness_, popScale(), hovering_);
}
