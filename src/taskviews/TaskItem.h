#pragma once

#include "MTask.h"
#include "SectionStyle.h"

#include <QString>

#include <optional>

// One row of a painted task list: a task, or a part of a section around its
// tasks (its tab, a tag group's heading, the add row, a spacer). Rows of one
// section's card share `group`; `key` stays the same across updates, so a
// list applies a change as the rows that moved, came, went or changed.
struct TaskItem
{
    enum class Kind { task, tab, heading, addRow, spacer };

    Kind kind = Kind::task;
    QString key;
    QString group;

    // task: the record, held by the list the model was given (see
    // TaskItemModel::setItems), not copied per row
    const MTask *task = nullptr;
    std::optional<QString> hideTag;
    // A divider above the row: indented under the title for a task, the
    // card's width for the add row.
    bool divider = false;

    // tab and heading
    QString label;
    std::optional<QString> tag;
    SectionStyle style;
    int count = 0;
    bool collapsed = false;
    bool toggles = false;
    bool gapAbove = false; // a tab below another section

    // spacer
    int height = 0;

    bool operator==(const TaskItem &other) const
    {
        return kind == other.kind && key == other.key && group == other.group
            && (task == other.task || (task && other.task && *task == *other.task)) && hideTag == other.hideTag && divider == other.divider && label == other.label
            && tag == other.tag && style.icon == other.style.icon && style.hue == other.style.hue
            && style.labelTint == other.style.labelTint && count == other.count && collapsed == other.collapsed
            && toggles == other.toggles && gapAbove == other.gapAbove && height == other.height;
    }
};
