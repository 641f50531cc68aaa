#pragma once

#include <QByteArray>
#include <QEasingCurve>
#include <QPointF>
#include <QVariant>

#include <functional>

class QObject;
class QVariantAnimation;
class QWidget;

// The shared motion: the app's springs and eases, and the insertion and
// removal transitions of cards and rows. Everything here reads Reduce Motion
// when the animation is made and is instant while it is on.
namespace Motion {

struct Curve
{
    enum class Kind { spring, easeOut };
    Kind kind = Kind::spring;
    double response = 0.32; // spring: seconds
    double damping = 0.82;  // spring: damping fraction
    int durationMs = 0;     // eases
    int delayMs = 0;
};

Curve spring(double response, double damping, int delayMs = 0);
Curve easeOut(int durationMs);

// The ease-out timing: the cubic Bézier from (0, 0) to (1, 1) with control
// points (0, 0) and (0.58, 1), for animations built outside make().
QEasingCurve easeOutCurve();

// List, card and count changes.
Curve listSpring();
// Icon, hover, scroll and confirmation changes.
Curve hoverEase();
// The task check box and the pop of a confirmation.
Curve checkSpring();
// Views that enter on appearing (after a delay).
Curve enterSpring(int delayMs);

// An animation object for the curve, or nullptr while Reduce Motion is on.
QVariantAnimation *make(const Curve &curve, QObject *parent = nullptr);

// Animates `property` of `target` to `to`, replacing an earlier animation of
// the same property started here. While Reduce Motion is on the value is set
// at once and nullptr is returned.
QVariantAnimation *animate(QObject *target, const QByteArray &property, const QVariant &to, const Curve &curve);

// Drives `apply` with values from 0 to 1 along the curve (at once with 1 while
// Reduce Motion is on); `done` runs at the end.
QVariantAnimation *drive(QObject *owner, const Curve &curve, std::function<void(qreal)> apply,
                         std::function<void()> done = {});

struct Transition
{
    bool identity = true;
    // Insertion: starts at this scale (around insertAnchor), moved in from the
    // top by its own height when insertMove, faded in.
    qreal insertScale = 1;
    QPointF insertAnchor{0.5, 0};
    bool insertMove = false;
    // Removal: shrinks to this scale around removeAnchor while fading out.
    qreal removeScale = 1;
    QPointF removeAnchor{0.5, 0};
};

// Cards and sections: scale from 0.98 at the top centre, move in from the top,
// fade in; leave scaled to 0.97 at the top centre, fading.
Transition cardTransition();
// Task rows: move in from the top and fade in; leave scaled to 0.97 at the
// leading edge's centre, fading.
Transition rowTransition();

// Plays the insertion of a widget that has just been shown.
void insert(QWidget *widget, const Transition &transition);
// Plays the removal, then runs `done` (at once for the identity transition).
void remove(QWidget *widget, const Transition &transition, std::function<void()> done);

} // namespace Motion
