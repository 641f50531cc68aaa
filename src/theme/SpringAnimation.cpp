/*
 * Runs a QVariantAnimation along a damped-spring curve. The constructor works out the settle time
 * once and makes it the duration, with a linear easing so progress arrives unaltered. interpolated
 * turns progress back into seconds, asks position for the spring's displacement, and passes that
 * fraction to the base interpolation. Values above 1 overshoot the target.
 */
#include "SpringAnimation.h"

#include <QtMath>

#include <cmath>

SpringAnimation::SpringAnimation(double response, double damping, QObject *parent)
    : QVariantAnimation(parent)
    , response_(response)
    , damping_(damping)
    , seconds_(settleTime(response, damping))
{
    // At least 1 ms, rounded up: 0.4123 s gives 413 ms.
    setDuration(qMax(1, int(std::ceil(seconds_ * 1000))));
    setEasingCurve(QEasingCurve::Linear);
}

double SpringAnimation::position(double response, double damping, double t)
{
    // Unit mass, stiffness (2π / response)², damping 4π ζ / response.
    const double omega = 2 * M_PI / response;
    const double zeta = damping;
    // Underdamped: oscillates about 1 and overshoots.
    if (zeta < 1) {
        const double omegaD = omega * std::sqrt(1 - zeta * zeta);
        return 1 - std::exp(-zeta * omega * t) * (std::cos(omegaD * t) + zeta * omega / omegaD * std::sin(omegaD * t));
    }
    // Critically damped: the fastest approach without overshoot.
    if (zeta == 1)
        return 1 - std::exp(-omega * t) * (1 + omega * t);
    // Overdamped: two real negative roots, a slow approach with no overshoot.
    const double root = omega * std::sqrt(zeta * zeta - 1);
    const double r1 = -zeta * omega + root, r2 = -zeta * omega - root;
    return 1 - (r2 * std::exp(r1 * t) - r1 * std::exp(r2 * t)) / (r2 - r1);
}

double SpringAnimation::settleTime(double response, double damping)
{
    // Step until the displacement and its envelope stay below the threshold.
    const double step = 0.001;
    double lastOutside = 0;
    // Settled only once t has stayed inside the threshold for longer than one response, so an
    // oscillation crossing 1 does not count; the search stops at 10 seconds.
    for (double t = 0; t < 10; t += step) {
        if (std::abs(1 - position(response, damping, t)) >= 0.001)
            lastOutside = t;
        else if (t - lastOutside > response)
            break;
    }
    return lastOutside + step;
}

QVariant SpringAnimation::interpolated(const QVariant &from, const QVariant &to, qreal progress) const
{
    // The last frame lands exactly on the target rather than on position's near-1 value.
    const double x = progress >= 1 ? 1.0 : position(response_, damping_, progress * seconds_);
    return QVariantAnimation::interpolated(from, to, x);
}
