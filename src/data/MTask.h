#pragma once

#include "SharedOptional.h"
#include "Value.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTypeInfo>

#include <optional>
#include <utility>

// One task document of orgs/{orgId}/personalTasks.
class MTask
{
public:
    struct Subtask
    {
        QString id;
        QString text;
        bool done = false;
        bool operator==(const Subtask &) const = default;
    };

    struct Link
    {
        std::optional<QString> objId;
        std::optional<QString> krId;
        std::optional<QString> initId;
        std::optional<QString> label;
        bool operator==(const Link &) const = default;
    };

    // Due-day buckets, in the order lists show them.
    enum class Bucket { overdue, today, thisWeek, nextWeek, later, noDate };

    QString id;
    QString ownerId;
    QString createdBy;
    qint64 year = 0;
    qint64 quarter = 0;
    QString text;
    bool done = false;
    std::optional<qint64> doneAt;
    std::optional<QString> dueDate;
    std::optional<QString> todayDate;
    QString description;
    QStringList tags;
    QList<Subtask> subtasks;
    // Shared between copies: few tasks have one.
    SharedOptional<Link> link;
    QString repeatRule = QStringLiteral("none");
    std::optional<QString> priority;
    std::optional<QString> effort;
    qint64 rescheduleCount = 0;
    qint64 todayCount = 0;
    double order = 0;
    std::optional<docdb::Map> linkVerdict;

    // The record of a document, or none when the document has no text title.
    static std::optional<MTask> fromDocument(const QString &id, const docdb::Map &data);

    // The steps in the stored form: one {"id", "text", "done"} map per step.
    static docdb::Array subtasksData(const MTask &task);

    // Equality looks at what the member sees and edits; counters, quarter,
    // order, doneAt and linkVerdict are left out. Hashing uses the id alone.
    bool operator==(const MTask &other) const;

    // The day strings a bucket is decided by. Working them out once lets a
    // whole list be bucketed without reading the clock for every task.
    struct BucketBounds
    {
        QString today;
        QString nextMonday;       // first day of next week
        QString mondayAfterNext;  // first day after next week
        // today as given; the week bounds from the present moment.
        static BucketBounds forToday(const QString &today);
    };

    static Bucket bucket(const MTask &task, const QString &today);
    static Bucket bucket(const MTask &task, const BucketBounds &bounds);
    static QString rawValue(Bucket bucket);
    static std::optional<Bucket> bucketFromRawValue(const QString &raw);
    static const QList<Bucket> &allBuckets();

    // The repeat keys with the labels the repeat picker shows.
    static const QList<std::pair<QString, QString>> &repeatTable();
    static const QStringList &repeatOptions();
    // The task comes back after completion.
    bool repeats() const;

    // The next day of a repeat step after the day, or none.
    static std::optional<QString> nextDate(const QString &repeatKey, const QString &day);
    // The first occurrence later than today, stepping from the due day (or
    // today); a long-overdue series is caught up in at most 400 steps.
    static std::optional<QString> nextOccurrence(const QString &repeatKey, const std::optional<QString> &dueDate,
                                                 const QString &today);
};

// Every member is a Qt value, an optional of one or a shared pointer, none
// pointing into the task itself: lists of tasks move them in memory as they
// grow or shift.
Q_DECLARE_TYPEINFO(MTask::Subtask, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(MTask::Link, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(MTask, Q_RELOCATABLE_TYPE);

inline size_t qHash(const MTask &task, size_t seed = 0) { return qHash(task.id, seed); }
inline size_t qHash(const MTask::Subtask &step, size_t seed = 0) { return qHashMulti(seed, step.id, step.text, step.done); }
inline size_t qHash(const MTask::Link &link, size_t seed = 0)
{
    return qHashMulti(seed, link.objId.value_or(QString()), link.krId.value_or(QString()),
                      link.initId.value_or(QString()), link.label.value_or(QString()), link.objId.has_value(),
                      link.krId.has_value(), link.initId.has_value(), link.label.has_value());
}

template<>
struct std::hash<MTask>
{
    size_t operator()(const MTask &task) const noexcept { return qHash(task); }
};
