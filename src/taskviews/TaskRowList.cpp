#include "TaskRowList.h"

#include "DateISO.h"
#include "TaskRow.h"

TaskRowList::TaskRowList(TaskActions *actions, QWidget *parent)
    : KeyedList([this](const QString &) -> QWidget * { return new TaskRow(actions_); }, parent), actions_(actions)
{
}

void TaskRowList::setSelectedId(std::optional<QString> id)
{
    selectedId_ = std::move(id);
    for (QWidget *w : widgets())
        if (auto *row = qobject_cast<TaskRow *>(w))
            row->setSelected(selectedId_ && row->task().id == *selectedId_);
}

void TaskRowList::setTasks(const QList<MTask> &tasks)
{
    QStringList ids;
    ids.reserve(tasks.size());
    for (const MTask &task : tasks)
        ids.append(task.id);
    setKeys(ids);
    const QString today = DateISO::today();
    for (const MTask &task : tasks) {
        TaskRow *r = row(task.id);
        r->setCompact(compact_);
        r->setHideTag(hideTag_);
        r->setOnOpen(onOpen_);
        r->setSelected(selectedId_ && task.id == *selectedId_);
        r->setTask(task, today);
    }
}

TaskRow *TaskRowList::row(const QString &taskId) const { return qobject_cast<TaskRow *>(widget(taskId)); }
