#include "Presence.h"

#include <QWidget>

namespace Presence {

void apply(QWidget *widget, bool present)
{
    widget->setProperty("mirvon-present", present);
    // A child of a host not yet shown is not hidden unless hidden on
    // purpose: it shows with its host. Showing it now would lay it out at a
    // size it is not shown at.
    if (!present)
        widget->hide();
    else if (!widget->isWindow() && widget->isHidden())
        widget->show();
}

} // namespace Presence
