#pragma once

#include "MTask.h"
#include "Value.h"

#include <QCoro/QCoroTask>

#include <QString>

// The task store's writes that a task row makes. TaskStoreActions passes them
// to the session's TaskStore; tests give a recording fake.
class TaskActions
{
public:
    virtual ~TaskActions() = default;

    virtual QCoro::Task<void> update(MTask task, docdb::Map fields) = 0;
    virtual QCoro::Task<void> complete(MTask task) = 0;
    virtual QCoro::Task<void> toggleToday(MTask task) = 0;
    virtual QCoro::Task<void> reschedule(MTask task, QString day) = 0;
    virtual QCoro::Task<void> remove(MTask task) = 0;
};
