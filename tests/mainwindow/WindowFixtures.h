#pragma once

// Small task lists for the main window's model: tasks written as designated
// initialisers, a task store fed with them through its listener handlers, and
// readable failure messages.
#include "Key.h"
#include "MainWindow.h"
#include "StoreFixtures.h"
#include "TaskStore.h"
#include "TextPrinting.h"

#include <QCoreApplication>
#include <QList>

#include <ostream>

struct TaskSpec
{
    QString id;
    QString text = QStringLiteral("task");
    std::optional<QString> due;
    std::optional<QString> today;
    QStringList tags;
    std::optional<qint64> doneAt;
    QString description;
    std::optional<QString> linkLabel;
};

inline MTask makeTask(const TaskSpec &spec, bool done = false)
{
    MTask task;
    task.id = spec.id;
    task.text = spec.text;
    task.dueDate = spec.due;
    task.todayDate = spec.today;
    task.tags = spec.tags;
    task.done = done;
    task.doneAt = spec.doneAt;
    task.description = spec.description;
    if (spec.linkLabel)
        task.link = MTask::Link{QStringLiteral("o1"), QStringLiteral("k1"), std::nullopt, spec.linkLabel};
    return task;
}

inline QList<MTask> openTasks(std::initializer_list<TaskSpec> specs)
{
    QList<MTask> tasks;
    for (const TaskSpec &spec : specs)
        tasks.append(makeTask(spec));
    return tasks;
}

inline QList<MTask> doneTasks(std::initializer_list<TaskSpec> specs)
{
    QList<MTask> tasks;
    for (const TaskSpec &spec : specs)
        tasks.append(makeTask(spec, true));
    return tasks;
}

// The document a listener would deliver for the task.
inline docdb::Map documentOf(const MTask &task, double order)
{
    docdb::Array tags;
    for (const QString &tag : task.tags)
        tags.append(tag);
    docdb::Map data{{"text", task.text}, {"done", task.done}, {"tags", tags}, {"order", order},
                    {"description", task.description}};
    if (task.dueDate)
        data.insert(QStringLiteral("dueDate"), *task.dueDate);
    if (task.todayDate)
        data.insert(QStringLiteral("todayDate"), *task.todayDate);
    if (task.doneAt)
        data.insert(QStringLiteral("doneAt"), *task.doneAt);
    if (task.repeatRule != QLatin1String("none"))
        data.insert(QStringLiteral("repeat"), task.repeatRule);
    return data;
}

// Runs what the deliveries so far left for a later turn of the event loop
// (the window's list is rebuilt there).
inline void settleDeliveries()
{
    QCoreApplication::sendPostedEvents();
}

// Publishes the lists in the store as its two listeners would, in the given
// order, in one turn of the event loop, and lets the window catch up.
inline void feed(TaskStore &store, const TaskList &open, const TaskList &done = {})
{
    QList<docdb::DocumentSnapshot> openDocs, doneDocs;
    for (qsizetype i = 0; i < open.size(); ++i)
        openDocs.append(StoreFixtures::doc(open[i].id, documentOf(open[i], double(i))));
    for (const MTask &task : done)
        doneDocs.append(StoreFixtures::doc(task.id, documentOf(task, 0)));
    store.applyOpenSnapshot(StoreFixtures::snapshot(openDocs));
    store.applyDoneSnapshot(StoreFixtures::snapshot(doneDocs));
    settleDeliveries();
}

inline std::optional<QString> day(const char *text)
{
    return QString::fromLatin1(text);
}

// Each section as "id: task ids in drawing order".
inline QStringList outline(const QList<MainWindow::Section> &sections)
{
    QStringList lines;
    for (const MainWindow::Section &section : sections)
        lines.append(section.id + QStringLiteral(": ") + MainWindow::sectionTaskIds(section).join(QLatin1Char(' ')));
    return lines;
}

inline void PrintTo(const Key &key, std::ostream *out)
{
    static const char *const names[] = {"up",     "down",  "space", "enter", "cmdEnter",
                                        "remove", "escape", "today", "cmdN",  "cmdK"};
    *out << names[int(Key::Value(key))];
}

inline void PrintTo(const QStringList &list, std::ostream *out)
{
    *out << '[' << list.join(QStringLiteral(" | ")).toStdString() << ']';
}
