/*
 * Keeps one TaskRow per task id, on top of KeyedList, and passes the host's row settings down to
 * each row. setTasks first puts every task into incoming_, then calls setKeys. During setKeys the
 * factory in the constructor builds each new row and configures it from incoming_. After setKeys,
 * only the rows that existed before the call are configured again. setSelectedId updates the rows
 * already present and does not wait for the next update.
 */
#include "TaskRowList.h"

#include "DateISO.h"
#include "TaskRow.h"

// A new row gets its task here, before the list measures it for its entry.
TaskRowList::TaskRowList(TaskActions *actions, QWidget *parent)
    : KeyedList(
          [this](const QString &id) -> QWidget * {
              auto *row = new TaskRow(actions_);
              // An id with no entry in incoming_ gets a default-constructed MTask from
              // QHash::value. Outside setTasks, incoming_ is empty.
              configure(row, incoming_.value(id), incomingToday_);
              return row;
          },
          parent),
      actions_(actions)
{
}

void TaskRowList::configure(TaskRow *row, const MTask &task, const QString &today) const
{
    row->setCompact(compact_);
    row->setHideTag(hideTag_);
    row->setOnOpen(onOpen_);
    row->setSelected(selectedId_ && task.id == *selectedId_);
    row->setTask(task, today);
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
    // The keys are taken before setKeys. This means only rows that outlived the update are
    // configured below, because new rows were already set up by the factory.
    const QSet<QString> before(keys().cbegin(), keys().cend());
    incomingToday_ = DateISO::today();
    for (const MTask &task : tasks) {
        ids.append(task.id);
        incoming_.insert(task.id, task);
    }
    setKeys(ids);
    incoming_.clear();
    for (const MTask &task : tasks)
        if (before.contains(task.id))
            configure(row(task.id), task, incomingToday_);
}

TaskRow *TaskRowList::row(const QString &taskId) const { return qobject_cast<TaskRow *>(widget(taskId)); }
