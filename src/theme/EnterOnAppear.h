#pragma once

#include <QObject>
#include <QPointer>

class QWidget;
class TransitionEffect;

// Lets a widget fade in and rise into place (by `rise` pixels) the first time
// it is shown, after `delay` ms, with the entry spring (0.45 s, damping 0.9).
// Later shows do nothing; under Reduce Motion the widget is in place at once.
class EnterOnAppear : public QObject
{
    Q_OBJECT

public:
    static EnterOnAppear *attach(QWidget *widget, int delayMs, qreal rise);

    bool shown() const { return shown_; }
    // The next show enters again, as a widget made anew would.
    void reset() { shown_ = false; }
    // The widget enters as a picture of itself, which its children's own
    // repaints do not reach; its owner calls this when the content changes
    // during the entrance, to show the change at once.
    void contentChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    EnterOnAppear(QWidget *widget, int delayMs, qreal rise);
    void start();

    QWidget *widget_;
    QPointer<TransitionEffect> effect_;
    int delayMs_;
    qreal rise_;
    bool shown_ = false;
};
