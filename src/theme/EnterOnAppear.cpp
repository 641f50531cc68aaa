/*
 * Fades a widget in and lifts it into place on its first show, by filtering the widget's events
 * and driving one spring through a temporary graphics effect. The helper is the widget's child, so
 * it lives and dies with it; shown_ marks the entrance as spent until reset() clears it.
 */
#include "EnterOnAppear.h"

#include "Motion.h"
#include "ReduceMotion.h"
#include "TransitionEffect.h"

#include <QEvent>
#include <QPointer>
#include <QWidget>

EnterOnAppear *EnterOnAppear::attach(QWidget *widget, int delayMs, qreal rise)
{
    return new EnterOnAppear(widget, delayMs, rise);
}

EnterOnAppear::EnterOnAppear(QWidget *widget, int delayMs, qreal rise)
    : QObject(widget), widget_(widget), delayMs_(delayMs), rise_(rise)
{
    widget->installEventFilter(this);
    // A widget already visible when attached gets no Show event, so the entrance starts here.
    if (widget->isVisible())
        start();
}

bool EnterOnAppear::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == widget_ && event->type() == QEvent::Show && !shown_)
        start();
    return QObject::eventFilter(watched, event);
}

void EnterOnAppear::contentChanged()
{
    if (effect_)
        effect_->retake();
}

void EnterOnAppear::start()
{
    // Set before the Reduce Motion check, so a later show does not try again.
    shown_ = true;
    if (ReduceMotion::isOn())
        return;
    auto *effect = new TransitionEffect;
    effect->setOpacity(0);
    effect->setOffsetY(rise_);
    // Children painting every frame would cost far more than the motion.
    effect->setHeld(true);
    widget_->setGraphicsEffect(effect);
    effect_ = effect;
    // QPointers let both callbacks notice a widget or effect destroyed before the spring ends.
    QPointer<TransitionEffect> guard(effect);
    QPointer<QWidget> widget(widget_);
    const qreal rise = rise_;
    Motion::drive(this, Motion::enterSpring(delayMs_),
                  [guard, rise](qreal p) {
                      if (!guard)
                          return;
                      guard->setOpacity(qBound<qreal>(0, p, 1));
                      // Opacity is held to 0..1 while the offset follows p as given: at p = 0.5
                      // with rise 12 the widget sits 6 px low.
                      guard->setOffsetY(rise * (1 - p));
                  },
                  [widget, guard] {
                      // Removed only if it is still the widget's own effect; Qt deletes an effect
                      // replaced this way.
                      if (widget && guard && widget->graphicsEffect() == guard)
                          widget->setGraphicsEffect(nullptr);
                  });
}
