#pragma once

#include "MTask.h"

class QMenu;
class QObject;
class QWidget;
class TaskActions;

// What a task row does to its task, wherever the row is drawn: each call
// starts one store write on the row's snapshot of the task and does not wait
// for it; the outcome lands in the store's lastError. Null actions do nothing.
namespace TaskCommands {

// The check box: reopens a done task, completes an open one.
void toggleDone(TaskActions *actions, const MTask &task);
void reopen(TaskActions *actions, const MTask &task);
// A second completion of a repeating task while the first is in flight is
// ignored, and so is one of its next occurrence within a double-click
// interval, so a double click does not add or complete an occurrence twice.
void complete(TaskActions *actions, const MTask &task);
void toggleToday(TaskActions *actions, const MTask &task);
void remove(TaskActions *actions, const MTask &task);
void pushTomorrow(TaskActions *actions, const MTask &task);
void pushNextWeek(TaskActions *actions, const MTask &task);
void clearDate(TaskActions *actions, const MTask &task);

// The task's due day or today mark is today's.
bool markedForToday(const MTask &task);

// The row's context menu for the task (the caller owns it): "Reopen" for a
// done task; the today entry, "Push to" and "Mark done" for an open one; then
// "Delete". Entries act on `task` as it is now.
QMenu *contextMenu(TaskActions *actions, const MTask &task, QWidget *parent = nullptr);

} // namespace TaskCommands
