#include "KeyboardReach.h"

#include "Painting.h"
#include "Theme.h"

#include <QAbstractButton>
#include <QFocusEvent>
#include <QPainter>

namespace {

// Drawn above the button while it has the keyboard's focus; clicks pass through.
class FocusRing : public QWidget
{
public:
    FocusRing(QAbstractButton *button, int radius, KeyboardReach::Fill fill)
        : QWidget(button), button_(button), radius_(radius), fill_(fill)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        hide();
        button->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::FocusIn: {
            // Only focus moved by the keyboard shows the ring, not a click or
            // a window that opens.
            const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
            setGeometry(button_->rect());
            setVisible(reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason
                       || reason == Qt::ShortcutFocusReason);
            raise();
            break;
        }
        case QEvent::FocusOut:
            hide();
            break;
        case QEvent::Resize:
            setGeometry(button_->rect());
            break;
        default:
            break;
        }
        return false;
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(Qt::NoBrush);
        if (fill_ == KeyboardReach::Fill::accent) {
            // The accent edge stays; white inside it stands out from the fill.
            p.setPen(QPen(Qt::white, 1.5));
            p.drawPath(Painting::roundedRect(QRectF(rect()).adjusted(2.25, 2.25, -2.25, -2.25), qMax(0, radius_ - 2)));
            return;
        }
        // The whole accent: at 3:1 and more on the window and on the cards.
        p.setPen(QPen(Theme::accent(), 2));
        p.drawPath(Painting::roundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), qMax(0, radius_ - 1)));
    }

private:
    QAbstractButton *button_;
    int radius_;
    KeyboardReach::Fill fill_;
};

} // namespace

namespace KeyboardReach {

void enable(QAbstractButton *button, int ringRadius, Fill fill)
{
    button->setFocusPolicy(Qt::TabFocus);
    new FocusRing(button, ringRadius, fill);
}

} // namespace KeyboardReach
