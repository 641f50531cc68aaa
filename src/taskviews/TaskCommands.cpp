/*
 * Turns a task row's gestures into writes on TaskActions. Each write is started and left running
 * with qApp as its context. Completion of a repeating task is guarded by two pieces of file-wide
 * state: the ids whose completion is still in flight, and the last repeating task completed with a
 * one-double-click deadline. contextMenu's entries capture the actions pointer and a copy of the
 * task, and call these same commands.
 */
#include "TaskCommands.h"

#include "DateISO.h"
#include "TaskActions.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QMenu>
#include <QSet>

namespace {

// Holds the ids of repeating tasks whose completion has started and not finished; an id leaves
// when its write's coroutine ends.
QSet<QString> &completing()
{
    static QSet<QString> ids;
    return ids;
}

// The last repeating task completed, while a second click of a double click
// may still come: its next occurrence appears at once in the same place, and
// that click must not complete it too.
struct RecentCompletion
{
    QString id;
    QString text;
    QString repeatRule;
    QDeadlineTimer until;
};

RecentCompletion &recentCompletion()
{
    static RecentCompletion recent;
    return recent;
}

bool followsRecentCompletion(const MTask &task)
{
    const RecentCompletion &recent = recentCompletion();
    // The next occurrence has another id but the same text and repeat rule. A task matching those,
    // with a different id and before the deadline, is taken as that occurrence under the second
    // click.
    return !recent.until.hasExpired() && recent.id != task.id && recent.text == task.text
        && recent.repeatRule == task.repeatRule;
}

// The empty continuation only keeps the coroutine running with qApp as its context; its result is
// dropped.
void fire(QCoro::Task<void> &&task) { QCoro::connect(std::move(task), qApp, [] {}); }

QString text(const char *source) { return QCoreApplication::translate("TaskRow", source); }

} // namespace

namespace TaskCommands {

void toggleDone(TaskActions *actions, const MTask &task)
{
    if (task.done)
        reopen(actions, task);
    else
        complete(actions, task);
}

void reopen(TaskActions *actions, const MTask &task)
{
    if (actions)
        fire(actions->update(task, docdb::Map{{QStringLiteral("done"), docdb::Value(false)}}));
}

void complete(TaskActions *actions, const MTask &task)
{
    if (!actions)
        return;
    if (!task.repeats()) {
        fire(actions->complete(task));
        return;
    }
    if (completing().contains(task.id) || followsRecentCompletion(task))
        return;
    // The completion is recorded before the write starts, so the second click finds it even while
    // the first write is in flight.
    recentCompletion() = {task.id, task.text, task.repeatRule, QDeadlineTimer(QApplication::doubleClickInterval())};
    const QString id = task.id;
    completing().insert(id);
    // The id is copied out because the lambda runs after this call returns.
    QCoro::connect(actions->complete(task), qApp, [id] { completing().remove(id); });
}

void toggleToday(TaskActions *actions, const MTask &task)
{
    if (actions)
        fire(actions->toggleToday(task));
}

void remove(TaskActions *actions, const MTask &task)
{
    if (actions)
        fire(actions->remove(task));
}

void pushTomorrow(TaskActions *actions, const MTask &task)
{
    if (actions)
        fire(actions->reschedule(task, DateISO::addingDays(1)));
}

void pushNextWeek(TaskActions *actions, const MTask &task)
{
    if (actions)
        fire(actions->reschedule(task, DateISO::nextMonday()));
}

void clearDate(TaskActions *actions, const MTask &task)
{
    if (actions)
        fire(actions->update(task, docdb::Map{{QStringLiteral("dueDate"), docdb::Value()},
                                              {QStringLiteral("todayDate"), docdb::Value()}}));
}

bool markedForToday(const MTask &task) { return task.todayDate && *task.todayDate == DateISO::today(); }

QMenu *contextMenu(TaskActions *actions, const MTask &task, QWidget *parent)
{
    // The entries use the menu as their context object, so their connections end when the menu is
    // deleted.
    auto *menu = new QMenu(parent);
    if (task.done) {
        menu->addAction(text("Reopen"), menu, [actions, task] { reopen(actions, task); });
    } else {
        menu->addAction(markedForToday(task) ? text("Remove from Today") : text("Do today"), menu,
                        [actions, task] { toggleToday(actions, task); });
        QMenu *push = menu->addMenu(text("Push to"));
        push->addAction(text("Tomorrow"), menu, [actions, task] { pushTomorrow(actions, task); });
        push->addAction(text("Next week"), menu, [actions, task] { pushNextWeek(actions, task); });
        push->addAction(text("Clear date"), menu, [actions, task] { clearDate(actions, task); });
        menu->addAction(text("Mark done"), menu, [actions, task] { complete(actions, task); });
    }
    menu->addSeparator();
    QAction *remove = menu->addAction(text("Delete"), menu, [actions, task] { TaskCommands::remove(actions, task); });
    remove->setProperty("destructive", true);
    return menu;
}

} // namespace TaskCommands
