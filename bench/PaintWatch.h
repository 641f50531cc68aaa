#pragma once

#include <QEvent>
#include <QObject>

// Installed as an event filter: notes the first paint after `painted` is
// cleared.
class PaintWatch : public QObject
{
public:
    bool painted = false;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            painted = true;
        return false;
    }
};
