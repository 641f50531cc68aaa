/*
 * Each action checks the QPointer before calling the store, so once the TaskStore is destroyed the
 * pointer reads null and the coroutine ends without awaiting anything. The task and arguments
 * arrive by value and are moved into the store's call, so the coroutine owns them across the
 * suspension.
 */
#pragma once

#include "TaskActions.h"
#include "TaskStore.h"

#include <QPointer>

// The task row's actions on the session's TaskStore. A store that is gone
// makes every action a no-op.
class TaskStoreActions : public TaskActions
{
public:
    explicit TaskStoreActions(TaskStore *store) : store_(store) {}

    TaskStore *store() const { return store_; }

    QCoro::Task<void> update(MTask task, docdb::Map fields) override
    {
        if (store_)
            co_await store_->update(std::move(task), std::move(fields));
    }
    QCoro::Task<void> complete(MTask task) override
    {
        if (store_)
            co_await store_->complete(std::move(task));
    }
    QCoro::Task<void> toggleToday(MTask task) override
    {
        if (store_)
            co_await store_->toggleToday(std::move(task));
    }
    QCoro::Task<void> reschedule(MTask task, QString day) override
    {
        if (store_)
            co_await store_->reschedule(std::move(task), std::move(day));
    }
    QCoro::Task<void> remove(MTask task) override
    {
        if (store_)
            co_await store_->remove(std::move(task));
    }

private:
    QPointer<TaskStore> store_;
};
