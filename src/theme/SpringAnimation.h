#pragma once

#include <QVariantAnimation>

// A value animation that follows a damped spring instead of an easing
// curve. The spring is given as response (seconds per undamped oscillation)
// and damping fraction (1 = critically damped); the animation lasts until the
// spring has settled to within a thousandth of its target, and values may
// overshoot the target on the way, as an underdamped spring does.
class SpringAnimation : public QVariantAnimation
{
    Q_OBJECT

public:
    SpringAnimation(double response, double damping, QObject *parent = nullptr);

    double response() const { return response_; }
    double damping() const { return damping_; }

    // Position of the spring (0 at the start, 1 at rest) after t seconds.
    static double position(double response, double damping, double seconds);
    // Seconds until the spring stays within 0.001 of its target.
    static double settleTime(double response, double damping);

protected:
    QVariant interpolated(const QVariant &from, const QVariant &to, qreal progress) const override;

private:
    double response_;
    double damping_;
    double seconds_;
};
