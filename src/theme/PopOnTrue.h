#pragma once

#include <QObject>

// The pop of a view whose flag turns true: the scale jumps to `amount` and
// springs back to 1 (0.28 s, damping 0.55). The first flag value is taken as
// it is (no pop); a change to false does nothing; Reduce Motion leaves the
// scale at 1. The owner draws itself scaled by scale() around its centre.
class PopOnTrue : public QObject
{
    Q_OBJECT
    Q_PROPERTY(qreal scale READ scale WRITE setScale NOTIFY scaleChanged)

public:
    explicit PopOnTrue(qreal amount, QObject *parent = nullptr);

    void setFlag(bool flag);
    // Takes the flag as a first value: no pop (for an owner not yet shown).
    void resetFlag(bool flag);
    bool flag() const { return flag_; }
    qreal amount() const { return amount_; }
    qreal scale() const { return scale_; }
    void setScale(qreal scale);

Q_SIGNALS:
    void scaleChanged(qreal scale);

private:
    qreal amount_;
    qreal scale_ = 1;
    bool flag_ = false;
    bool initialised_ = false;
};
