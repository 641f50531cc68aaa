#include "TaskRowLayout.h"

namespace {
constexpr qsizetype keptWidths = 4;
}

const TaskRowLayout::Heights &TaskRowLayout::heightsAt(int width) const
{
    for (qsizetype i = heights_.size() - 1; i >= 0; --i)
        if (heights_[i].width == width)
            return heights_[i];
    if (heights_.size() == keptWidths)
        heights_.remove(0);
    // The box works out both at once; its minimum asks for the height again
    // (through this class), which must find it here and leave the box as is.
    heights_.append({width, QHBoxLayout::heightForWidth(width), -1});
    heights_.last().minimum = QHBoxLayout::minimumHeightForWidth(width);
    return heights_.last();
}

int TaskRowLayout::heightForWidth(int width) const { return heightsAt(width).height; }

int TaskRowLayout::minimumHeightForWidth(int width) const { return heightsAt(width).minimum; }

void TaskRowLayout::invalidate()
{
    heights_.clear();
    // The boxes inside keep a height of their own: they go too, as a layout
    // pass would drop them, so a row measured before it is shown is right.
    for (int i = 0; i < count(); ++i)
        if (QLayout *inner = itemAt(i)->layout())
            inner->invalidate();
    QHBoxLayout::invalidate();
}
