#pragma once

#include "TaskActions.h"

#include <QCoro/QCoroSignal>

#include <QObject>
#include <QStringList>

// Records each store call as "name id [detail]", and the task record each call
// was given. complete() and update() can be held open until release(), to test
// what happens while they are in flight.
class Gate : public QObject
{
    Q_OBJECT
Q_SIGNALS:
    void opened();
};

class FakeTaskActions : public TaskActions
{
public:
    QStringList calls;
    QList<docdb::Map> fields;
    QList<MTask> given;
    bool holdCompletions = false;
    bool holdUpdates = false;
    Gate gate;

    void release() { Q_EMIT gate.opened(); }

    QCoro::Task<void> update(MTask task, docdb::Map f) override
    {
        calls << QStringLiteral("update ") + task.id;
        given << task;
        fields << f;
        if (holdUpdates)
            co_await qCoro(&gate, &Gate::opened);
    }
    QCoro::Task<void> complete(MTask task) override
    {
        calls << QStringLiteral("complete ") + task.id;
        given << task;
        if (holdCompletions)
            co_await qCoro(&gate, &Gate::opened);
    }
    QCoro::Task<void> toggleToday(MTask task) override
    {
        calls << QStringLiteral("toggleToday ") + task.id;
        given << task;
        co_return;
    }
    QCoro::Task<void> reschedule(MTask task, QString day) override
    {
        calls << QStringLiteral("reschedule ") + task.id + QLatin1Char(' ') + day;
        given << task;
        co_return;
    }
    QCoro::Task<void> remove(MTask task) override
    {
        calls << QStringLiteral("remove ") + task.id;
        given << task;
        co_return;
    }
};
