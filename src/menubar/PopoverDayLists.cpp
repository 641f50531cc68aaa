/*
 * Keeps the overdue and today lists in step with the task store's open list, which is tracked by
 * its serial. note() gathers each changed task by id, either as it is now or as null once it has
 * gone. update() then does nothing, merges those tasks into both lists through patched(), or reads
 * both lists whole through rebuild(). m_whole marks notes that cannot be trusted, and only
 * rebuild() clears it.
 */
#include "PopoverDayLists.h"

#include "DateISO.h"
#include "TaskStore.h"

#include <algorithm>
#include <cmath>

void PopoverDayLists::note(const TaskStore &tasks)
{
    const quint64 serial = tasks.openSerial();
    if (serial == m_notedSerial)
        return;
    // A change is placed by what it names only when it follows the last one
    // noted; any other, or a list read whole, is read whole once.
    const std::optional<TaskStore::OpenDelta> &delta = tasks.openDelta();
    // A gap in the serials means a change went unnoted: if the notes reached 7 and the store is
    // now at 9, the notes are incomplete.
    if (!delta || serial != m_notedSerial + 1)
        m_whole = true;
    m_notedSerial = serial;
    if (m_whole) {
        m_noted.clear();
        return;
    }
    // A null ref drops the task's row and brings no new one.
    for (const QString &id : delta->removed)
        m_noted.insert(id, TaskList::Ref());
    const TaskList &open = tasks.open();
    // came holds positions in the current open list, and a later change to the same id overwrites
    // its earlier note.
    for (qsizetype at : delta->came)
        m_noted.insert(open.at(at).id, open.ref(at));
    if (m_noted.size() > mostNoted) {
        m_whole = true;
        m_noted.clear();
    }
}

PopoverDayLists::Update PopoverDayLists::update(const TaskStore &tasks)
{
    // Notes the latest change here too, so an announcement that was missed is still caught by the
    // gap in the serials.
    note(tasks);
    const QString day = DateISO::today();
    // A new day moves the bucket bounds, so any task may change bucket, and that case always
    // rebuilds.
    if (!m_whole && m_day == day) {
        if (m_serial == tasks.openSerial())
            return Update::none;
        const MTask::BucketBounds bounds = MTask::BucketBounds::forToday(day);
        std::optional<TaskList> overdue = patched(m_overdue, MTask::Bucket::overdue, bounds);
        // today is only worked when overdue could be; if either fails, both are rebuilt.
        std::optional<TaskList> today = overdue ? patched(m_today, MTask::Bucket::today, bounds) : std::nullopt;
        if (overdue && today) {
            m_overdue = std::move(*overdue);
            m_today = std::move(*today);
            m_serial = tasks.openSerial();
            m_noted.clear();
            return Update::patched;
        }
    }
    rebuild(tasks, day);
    return Update::rebuilt;
}

void PopoverDayLists::rebuild(const TaskStore &tasks, const QString &day)
{
    m_overdue = tasks.overdue();
    m_today = tasks.today();
    m_day = day;
    m_serial = m_notedSerial = tasks.openSerial();
    m_noted.clear();
    m_whole = false;
}

std::optional<TaskList> PopoverDayLists::patched(const TaskList &list, MTask::Bucket bucket,
                                                 const MTask::BucketBounds &bounds) const
{
    QList<TaskList::Ref> coming;
    for (auto it = m_noted.cbegin(); it != m_noted.cend(); ++it)
        if (it.value() && MTask::bucket(*it.value(), bounds) == bucket)
            coming.append(it.value());
    const auto byOrder = [](const TaskList::Ref &a, const TaskList::Ref &b) { return a->order < b->order; };
    std::sort(coming.begin(), coming.end(), byOrder);
    // Equal orders stand in the order the store was delivered them, which
    // only a whole read tells.
    for (qsizetype i = 0; i < coming.size(); ++i)
        if (std::isnan(coming.at(i)->order) || (i > 0 && coming.at(i - 1)->order == coming.at(i)->order))
            return std::nullopt;
    TaskList next;
    next.reserve(list.size() + coming.size());
    auto in = coming.cbegin();
    for (const TaskList::Ref &task : list.refs()) {
        // A noted task's old row is dropped; its current self comes back through coming if it
        // still belongs in this bucket.
        if (m_noted.contains(task->id))
            continue;
        for (; in != coming.cend() && (*in)->order < task->order; ++in)
            next.append(*in);
        // With orders 1 and 3 held and 2 coming, the list becomes 1, 2, 3. A coming 3 would tie
        // with the held 3 and give none.
        if (std::isnan(task->order) || (in != coming.cend() && (*in)->order == task->order))
            return std::nullopt;
        next.append(task);
    }
    for (; in != coming.cend(); ++in)
        next.append(*in);
    return next;
}
