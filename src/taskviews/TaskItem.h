#pragma once

#include "MTask.h"
#include "SectionStyle.h"

#include <QMetaType>
#include <QString>

#include <optional>

// The task of a row: the record it points to, held by the list the model was
// given (see TaskItemModel::setItems), not copied per row. Two compare equal
// when they point to equal tasks, wherever the records are.
class TaskRecord
{
public:
    TaskRecord() = default;
    TaskRecord(const MTask *task) : task_(task) {}

    const MTask *get() const { return task_; }
    const MTask &operator*() const { return *task_; }
    const MTask *operator->() const { return task_; }
    explicit operator bool() const { return task_ != nullptr; }

    bool operator==(const TaskRecord &other) const
    {
        return task_ == other.task_ || (task_ && other.task_ && *task_ == *other.task_);
    }

private:
    const MTask *task_ = nullptr;
};

// One row of a painted task list: a task, or a part of a section around its
// tasks (its tab, a tag group's heading, the add row). Rows of one section's
// card share `group`; `key` stays the same across updates, so a list applies
// a change as the rows that moved, came, went or changed. How the rows are
// spaced and divided follows from their kinds and groups (see TaskItemView).
struct TaskItem
{
    enum class Kind { task, tab, heading, addRow };

    Kind kind = Kind::task;
    QString key;
    QString group;

    // task
    TaskRecord task;
    std::optional<QString> hideTag;

    // tab and heading
    QString label;
    std::optional<QString> tag;
    SectionStyle style;
    int count = 0;
    bool collapsed = false;
    bool toggles = false;

    bool operator==(const TaskItem &other) const = default;
};

// A row as the model's ItemRole hands it to a delegate: valid until the
// model next changes.
Q_DECLARE_METATYPE(const TaskItem *)
