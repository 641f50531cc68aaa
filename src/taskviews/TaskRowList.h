#pragma once

#include "KeyedList.h"
#include "MTask.h"

#include <QHash>

#include <functional>
#include <optional>

class TaskActions;
class TaskRow;

// A list of task rows kept by task id: an update from the store reuses each
// row that is still there, so its hover, pop and inline state survive.
class TaskRowList : public KeyedList
{
    Q_OBJECT

public:
    explicit TaskRowList(TaskActions *actions, QWidget *parent = nullptr);

    // The hosts' row settings, applied to every row on each setTasks.
    void setCompact(bool compact) { compact_ = compact; }
    void setHideTag(std::optional<QString> tag) { hideTag_ = std::move(tag); }
    void setSelectedId(std::optional<QString> id);
    void setOnOpen(std::function<void(const MTask &)> onOpen) { onOpen_ = std::move(onOpen); }

    void setTasks(const QList<MTask> &tasks);
    TaskRow *row(const QString &taskId) const;

private:
    void configure(TaskRow *row, const MTask &task, const QString &today) const;

    TaskActions *actions_;
    // The tasks of the update in progress, for the rows it makes.
    QHash<QString, MTask> incoming_;
    QString incomingToday_; // the day the rows being set are shown against
    bool compact_ = false;
    std::optional<QString> hideTag_;
    std::optional<QString> selectedId_;
    std::function<void(const MTask &)> onOpen_;
};
