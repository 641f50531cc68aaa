#include "Presence.h"

#include <QWidget>

namespace Presence {

void apply(QWidget *widget, bool present)
{
    widget->setProperty("mirvon-present", present);
    if (!present)
        widget->hide();
    else if (!widget->isWindow())
        widget->show();
}

} // namespace Presence
