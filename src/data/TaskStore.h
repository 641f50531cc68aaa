#pragma once

#include "LiveStore.h"
#include "MTask.h"
#include "SampleDocuments.h"
#include "TaskList.h"
#include "Value.h"

#include <QCoro/QCoroTask>

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace docdb {
class DocumentReference;
struct QuerySnapshot;
} // namespace docdb

// The signed-in member's tasks of one org, kept live by two listeners (open
// tasks of the quarter, tasks finished in the last 42 days), and every write
// the member makes to them. Writes never touch the lists: the listeners bring
// each change back.
class TaskStore : public LiveStore
{
    Q_OBJECT
    Q_PROPERTY(TaskList open READ open NOTIFY openChanged)
    Q_PROPERTY(TaskList recentlyDone READ recentlyDone NOTIFY recentlyDoneChanged)
    Q_PROPERTY(bool loaded READ loaded NOTIFY loadedChanged)

public:
    // 42 days of milliseconds: how far back finished tasks are listened to.
    static constexpr qint64 doneWindowMillis = 3628800000;

    explicit TaskStore(QObject *parent = nullptr);
    ~TaskStore() override;

    // The lists share their tasks with every copy a reader keeps.
    const TaskList &open() const { return m_open; }
    const TaskList &recentlyDone() const { return m_recentlyDone; }
    bool loaded() const { return m_loaded; }
    // orgId() and uid(): the pair the listeners were started for; absent
    // when detached or mocked.

    void start(const QString &orgId, const QString &uid);
    void stop();
    // Shows the sample tasks; until the next start or stop every write
    // changes them in memory instead of the database.
    void loadMock();
    bool onSample() const { return m_sample.has_value(); }

    // Worked out once for each open list and day, in one pass for both.
    TaskList overdue() const;
    TaskList today() const;
    // Worked out on every call against the current day.
    TaskList doneToday() const;
    // The sizes of overdue() and today(), worked out when the open list is
    // replaced and again on the first read of a new day.
    int overdueCount() const;
    int todayCount() const;

    // The listeners' handlers. A delivery of open tasks that names a few
    // changes against the one before is applied to the list as those changes;
    // any other is read whole. Either gives the same list.
    void applyOpenSnapshot(const docdb::Result<docdb::QuerySnapshot> &delivery);
    void applyDoneSnapshot(const docdb::Result<docdb::QuerySnapshot> &delivery);

    // Counts the replacements of each list: a reader that kept a value knows
    // whether the list changed since.
    quint64 openSerial() const { return m_openSerial; }
    quint64 recentlyDoneSerial() const { return m_doneSerial; }
    // The ids that entered, changed in or left the open list when it last
    // changed, when that change was applied to the list before (the one of
    // openSerial() - 1); none when the list was read whole. Both lists are
    // in ascending order then, no task that came shares its order with
    // another task, and every task kept is the same record in both.
    struct OpenDelta
    {
        QSet<QString> added;
        QSet<QString> changed;
        QSet<QString> removed;
        // Where they stand, ascending: the indices in the list before of the
        // tasks that changed or went, and those in the new list of the tasks
        // that came or changed. The other tasks keep their order.
        QList<qsizetype> left;
        QList<qsizetype> came;
    };
    const std::optional<OpenDelta> &openDelta() const { return m_openDelta; }

    // A new task's inputs, named as a call site spells them:
    //   store.add({.text = "Ship the deck", .dueDate = day, .onToday = true});
    // Steps are in the stored form (MTask::subtasksData); the defaults are an
    // untagged, undated, unlinked task off today's list that does not repeat.
    struct NewTask
    {
        QString text;
        QStringList tags = {};
        std::optional<QString> dueDate = std::nullopt;
        bool onToday = false;
        std::optional<MTask::Link> link = std::nullopt;
        QString repeat = QStringLiteral("none");
        QString description = {};
        docdb::Array steps = {};
        std::optional<QString> priority = std::nullopt;
        std::optional<QString> effort = std::nullopt;
        std::optional<docdb::Map> linkVerdict = std::nullopt;
    };

    // Adds a task and gives its new id, or none (detached store or failed
    // write).
    QCoro::Task<std::optional<QString>> add(NewTask task);
    // Writes the named fields (null clears one) plus the counters and finish
    // time derived from the task as the caller last saw it.
    QCoro::Task<void> update(MTask task, docdb::Map fields);
    // Marks the task done and adds the next occurrence of a repeating one,
    // both in one batch.
    QCoro::Task<void> complete(MTask task);
    QCoro::Task<void> toggleToday(MTask task);
    QCoro::Task<void> reschedule(MTask task, QString day);
    // Deletes the task's document.
    QCoro::Task<void> remove(MTask task);

    // Trimmed of blanks and tabs, lower-cased, leading "#" dropped, empty
    // and repeated tags left out; first appearance order.
    static QStringList normalizeTags(const QStringList &tags);
    // The same, also leaving out the tags of seen, which gains the kept ones.
    static QStringList normalizeTags(const QStringList &tags, QSet<QString> &seen);

Q_SIGNALS:
    void openChanged();
    void recentlyDoneChanged();
    void loadedChanged();

private:
    // The document add() writes for a new task, as the store's member.
    docdb::Map newTaskData(const NewTask &task) const;
    // The fields with the counters and finish time update() derives from
    // the task as the caller last saw it.
    static docdb::Map withDerivedFields(const MTask &task, docdb::Map fields);
    // The task that follows a repeating one once it is done, if any.
    static std::optional<NewTask> nextOccurrenceOf(const MTask &task);
    // None without an org; an error when the org id is not a valid id.
    std::optional<docdb::Result<docdb::CollectionReference>> collection() const;
    // The task's document in the attached org; none (with lastError set when
    // the path is invalid) when there is no such reference.
    std::optional<docdb::DocumentReference> taskDocument(const QString &id);
    // The open list with the delivery's changes applied, or none when the
    // delivery must be read whole (see applyOpenSnapshot).
    std::optional<TaskList> patchedOpen(const docdb::QuerySnapshot &snapshot, OpenDelta &delta);
    // Turns the list the delta was made from into the one it gives; `came`
    // gives the task at an index of delta.came.
    template<typename Came>
    static void applyDelta(TaskList &tasks, const OpenDelta &delta, Came came);
    void setOpen(TaskList tasks, std::optional<OpenDelta> delta = std::nullopt);
    void setRecentlyDone(TaskList tasks);
    void setLoaded(bool loaded);
    // The open and done lists of the sample documents.
    void showSample();

    struct Counts
    {
        QString day;
        int overdue = 0;
        int today = 0;
    };
    // The open list's counts for the current day.
    const Counts &counts() const;
    struct DayLists
    {
        QString day;
        quint64 serial = 0;
        TaskList overdue;
        TaskList today;
    };
    // The open list's overdue and today tasks for the current day.
    const DayLists &dayLists() const;

    TaskList m_open;
    // A list of its own (not shared with readers) that the next patch works
    // in: the open list itself, or (m_spareBehind) the one before it, which
    // m_openDelta turns into it. It shares the open list's tasks, so it costs
    // a pointer a task; being its own, a patch moves pointers in it in blocks
    // instead of copying the list.
    TaskList m_spare;
    bool m_spareBehind = false;
    // No order in the open list is not a number, so it is sorted.
    bool m_openOrdered = false;
    TaskList m_recentlyDone;
    bool m_loaded = false;
    // The open list holds the open listener's last delivery.
    bool m_openDelivered = false;
    quint64 m_openSerial = 0;
    quint64 m_doneSerial = 0;
    std::optional<OpenDelta> m_openDelta;
    Listener m_openListener;
    Listener m_doneListener;
    mutable Counts m_counts;
    mutable DayLists m_dayLists;
    // Each listener's documents by path, with what finds and places their
    // tasks in the lists; a document unchanged since keeps its task.
    class Records;
    std::unique_ptr<Records> m_openRecords;
    std::unique_ptr<Records> m_doneRecords;
    std::optional<SampleDocuments> m_sample;
};
