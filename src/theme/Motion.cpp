/*
 * Turns the app's named curves into running animations and plays the list transitions. build makes
 * a SpringAnimation or an eased QVariantAnimation from a Curve, and startAfter starts it, behind a
 * pause when the curve has a delay. make, animate and drive check Reduce Motion first; while it is
 * on they apply the end value at once. animate names its animation after the property, so a later
 * call can find that animation and replace it. insert and remove attach a TransitionEffect and
 * drive its opacity, scale and offset on listSpring.
 */
#include "Motion.h"

#include "ReduceMotion.h"
#include "SpringAnimation.h"
#include "TransitionEffect.h"

#include <QPointer>
#include <QSequentialAnimationGroup>
#include <QWidget>

namespace Motion {

Curve spring(double response, double damping, int delayMs)
{
    Curve c;
    c.kind = Curve::Kind::spring;
    c.response = response;
    c.damping = damping;
    c.delayMs = delayMs;
    return c;
}

Curve easeOut(int durationMs)
{
    Curve c;
    c.kind = Curve::Kind::easeOut;
    c.durationMs = durationMs;
    return c;
}

QEasingCurve easeOutCurve()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
    return curve;
}

Curve listSpring() { return spring(0.32, 0.82); }
Curve hoverEase() { return easeOut(180); }
Curve checkSpring() { return spring(0.28, 0.55); }
Curve enterSpring(int delayMs) { return spring(0.45, 0.9, delayMs); }

namespace {

// A spring ignores durationMs and an ease ignores response and damping. Neither applies delayMs
// here, because startAfter handles the delay.
QVariantAnimation *build(const Curve &curve, QObject *parent)
{
    if (curve.kind == Curve::Kind::spring)
        return new SpringAnimation(curve.response, curve.damping, parent);
    auto *animation = new QVariantAnimation(parent);
    animation->setDuration(curve.durationMs);
    animation->setEasingCurve(easeOutCurve());
    return animation;
}

// Starts the animation, behind a pause owned by `owner` when there is a delay.
void startAfter(QVariantAnimation *animation, int delayMs, QObject *owner)
{
    // The group owns the animation and deletes itself with it when stopped. For example,
    // enterSpring(120) gives a 120 ms pause and then the spring.
    if (delayMs > 0) {
        auto *group = new QSequentialAnimationGroup(owner);
        group->addPause(delayMs);
        animation->setParent(nullptr);
        group->addAnimation(animation);
        group->start(QAbstractAnimation::DeleteWhenStopped);
    } else {
        animation->start(QAbstractAnimation::DeleteWhenStopped);
    }
}

QByteArray slotName(const QByteArray &property) { return "mirvon-motion:" + property; }

} // namespace

QVariantAnimation *make(const Curve &curve, QObject *parent)
{
    if (ReduceMotion::isOn())
        return nullptr;
    return build(curve, parent);
}

QVariantAnimation *animate(QObject *target, const QByteArray &property, const QVariant &to, const Curve &curve)
{
    // An earlier animation of the property started here: children are found
    // by name, so nothing dangles once they are gone.
    const QString slot = QString::fromLatin1(slotName(property));
    // The search is recursive, so it also finds an animation inside a delay group parented to the
    // target.
    for (QVariantAnimation *old : target->findChildren<QVariantAnimation *>(slot)) {
        // The whole group is stopped and deleted, so its pending pause cannot start the old
        // animation later.
        QAbstractAnimation *top = old->group() ? static_cast<QAbstractAnimation *>(old->group()) : old;
        top->setParent(nullptr);
        top->stop();
        top->deleteLater();
    }
    // Earlier animations are stopped before this, so an old one cannot overwrite the value set
    // here.
    if (ReduceMotion::isOn()) {
        target->setProperty(property.constData(), to);
        return nullptr;
    }
    QVariantAnimation *animation = build(curve, target);
    // Starting from the property's current value lets a replacing animation continue from wherever
    // the interrupted one left off.
    animation->setStartValue(target->property(property.constData()));
    animation->setEndValue(to);
    QObject::connect(animation, &QVariantAnimation::valueChanged, target,
                     [target, property](const QVariant &value) { target->setProperty(property.constData(), value); });
    animation->setObjectName(slot);
    startAfter(animation, curve.delayMs, target);
    return animation;
}

// apply(0) runs before the start, so the widget shows its start state through any delay. finished
// calls apply(1), so the last value is exactly 1. Under Reduce Motion, apply and done both run
// before drive returns, and nullptr comes back.
QVariantAnimation *drive(QObject *owner, const Curve &curve, std::function<void(qreal)> apply, std::function<void()> done)
{
    QVariantAnimation *animation = make(curve, owner);
    if (!animation) {
        apply(1);
        if (done)
            done();
        return nullptr;
    }
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    QObject::connect(animation, &QVariantAnimation::valueChanged, owner,
                     [apply](const QVariant &value) { apply(value.toReal()); });
    QObject::connect(animation, &QAbstractAnimation::finished, owner, [apply, done] {
        apply(1);
        if (done)
            done();
    });
    apply(0);
    startAfter(animation, curve.delayMs, owner);
    return animation;
}

Transition cardTransition()
{
    Transition t;
    // Under Reduce Motion the default identity transition comes back, so insert does nothing and
    // remove runs done at once.
    if (ReduceMotion::isOn())
        return t;
    t.identity = false;
    t.insertScale = 0.98;
    t.insertAnchor = {0.5, 0};
    t.insertMove = true;
    t.removeScale = 0.97;
    t.removeAnchor = {0.5, 0};
    return t;
}

Transition rowTransition()
{
    Transition t;
    if (ReduceMotion::isOn())
        return t;
    t.identity = false;
    t.insertScale = 1;
    t.insertMove = true;
    t.removeScale = 0.97;
    t.removeAnchor = {0, 0.5};
    return t;
}

void insert(QWidget *widget, const Transition &transition)
{
    if (transition.identity || ReduceMotion::isOn())
        return;
    auto *effect = new TransitionEffect;
    effect->setAnchor(transition.insertAnchor);
    widget->setGraphicsEffect(effect);
    // The rise is the widget's hinted height, and at least 1. For a height of 40 the offset is -40
    // at p=0, -20 at p=0.5 and 0 at the end.
    const qreal rise = transition.insertMove ? -qMax(1, widget->sizeHint().height()) : 0;
    QPointer<QWidget> guard(widget);
    QPointer<TransitionEffect> effectGuard(effect);
    drive(widget, listSpring(),
          [effectGuard, transition, rise](qreal p) {
              if (!effectGuard)
                  return;
              effectGuard->setOpacity(qBound<qreal>(0, p, 1));
              // The scale runs linearly from insertScale to 1. For a card it is 0.98 at p=0, 0.99
              // at p=0.5 and 1 at p=1.
              effectGuard->setScale(transition.insertScale + (1 - transition.insertScale) * p);
              effectGuard->setOffsetY(rise * (1 - p));
          },
          [guard, effectGuard] {
              // The effect is cleared only if it is still the widget's own. A later insert or
              // remove may have set another one, which deletes this one.
              if (guard && effectGuard && guard->graphicsEffect() == effectGuard)
                  guard->setGraphicsEffect(nullptr);
          });
}

void remove(QWidget *widget, const Transition &transition, std::function<void()> done)
{
    if (transition.identity || ReduceMotion::isOn()) {
        // done runs before remove returns.
        done();
        return;
    }
    auto *effect = new TransitionEffect;
    effect->setAnchor(transition.removeAnchor);
    widget->setGraphicsEffect(effect);
    QPointer<TransitionEffect> effectGuard(effect);
    // Clicks pass through the leaving widget to what lies under it. The attribute is not cleared
    // here.
    widget->setAttribute(Qt::WA_TransparentForMouseEvents);
    drive(widget, listSpring(),
          [effectGuard, transition](qreal p) {
              if (!effectGuard)
                  return;
              // Removal has no offset. With removeScale 0.97 the scale is 0.985 and the opacity
              // 0.5 at p=0.5.
              effectGuard->setOpacity(qBound<qreal>(0, 1 - p, 1));
              effectGuard->setScale(1 + (transition.removeScale - 1) * p);
          },
          done);
}

} // namespace Motion
