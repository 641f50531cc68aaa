#pragma once

#include "MTask.h"
#include "TaskList.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

class TaskStore;

// The overdue and today lists the popover shows, kept in step with the task
// store by what changed. While the popover is away each change of the open
// list is only noted (the tasks it names, as they are now); the next open
// works those into the lists, or reads them whole from the store once when
// the changes cannot be placed (a list read whole, a new day, too many
// changes, an order shared with another row). An open with nothing changed
// does no list work.
class PopoverDayLists
{
public:
    // Past this many noted tasks the lists are read whole on the next update.
    static constexpr qsizetype mostNoted = 512;

    enum class Update { none, patched, rebuilt };

    // Notes the open list's last change; call on each of the store's
    // announcements.
    void note(const TaskStore &tasks);
    // Brings the lists to the store's open list and the current day.
    Update update(const TaskStore &tasks);

    const TaskList &overdue() const { return m_overdue; }
    const TaskList &today() const { return m_today; }

private:
    void rebuild(const TaskStore &tasks, const QString &day);
    // The list without the noted tasks, with those of them now in `bucket`
    // merged in by order; none where an order is shared or not a number.
    std::optional<TaskList> patched(const TaskList &list, MTask::Bucket bucket,
                                    const MTask::BucketBounds &bounds) const;

    TaskList m_overdue;
    TaskList m_today;
    // The day and open list the lists are for; none before the first update.
    QString m_day;
    std::optional<quint64> m_serial;
    // The open list the notes bring them to, and the tasks the notes name:
    // each as it is now, or none (null) when it left.
    quint64 m_notedSerial = 0;
    QHash<QString, TaskList::Ref> m_noted;
    bool m_whole = true;
};
