#include "PopOnTrue.h"

#include "Motion.h"
#include "ReduceMotion.h"

PopOnTrue::PopOnTrue(qreal amount, QObject *parent) : QObject(parent), amount_(amount) {}

void PopOnTrue::setScale(qreal scale)
{
    scale_ = scale;
    Q_EMIT scaleChanged(scale_);
}

void PopOnTrue::resetFlag(bool flag)
{
    flag_ = flag;
    initialised_ = true;
}

void PopOnTrue::setFlag(bool flag)
{
    const bool rising = initialised_ && !flag_ && flag;
    flag_ = flag;
    initialised_ = true;
    if (!rising || ReduceMotion::isOn())
        return;
    setScale(amount_);
    // animate() reads Reduce Motion again and sets 1 at once when it is on.
    Motion::animate(this, "scale", 1.0, Motion::checkSpring());
}
