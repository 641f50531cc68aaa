/*
 * Marks each widget from the changed one up to its window for new geometry.
 */
#include "LayoutChain.h"

#include <QWidget>

namespace LayoutChain {

void refresh(QWidget *changed)
{
    for (QWidget *w = changed; w; w = w->isWindow() ? nullptr : w->parentWidget())
        w->updateGeometry();
}

} // namespace LayoutChain
