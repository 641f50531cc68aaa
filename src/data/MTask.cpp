#include "MTask.h"

#include "DateISO.h"
#include "DocumentFields.h"

#include <QLocale>
#include <QUuid>

#include <cmath>

namespace {

using docdb::Value;
using DocumentFields::field;
using DocumentFields::integerOf;
using DocumentFields::textOf;

// An integer, or a double without a fractional part.
std::optional<qint64> wholeNumber(const docdb::Map &data, const char *key)
{
    const Value *value = field(data, key);
    if (value && value->isDouble() && std::trunc(value->toDouble()) != value->toDouble())
        return std::nullopt;
    return integerOf(data, key);
}

QList<MTask::Subtask> readSubtasks(const docdb::Map &data)
{
    const auto it = data.constFind(QStringLiteral("subtasks"));
    if (it == data.constEnd() || !it->isArray())
        return {};
    const docdb::Array &elements = *it->arrayIf();
    for (const Value &element : elements) {
        if (!element.isMap())
            return {};
    }
    QList<MTask::Subtask> steps;
    for (const Value &element : elements) {
        const docdb::Map &step = *element.mapIf();
        const auto text = textOf(step, "text");
        if (!text)
            continue;
        const auto id = textOf(step, "id");
        const auto done = step.constFind(QStringLiteral("done"));
        steps.append(MTask::Subtask{
            id ? *id : QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(),
            *text,
            done != step.constEnd() && done->isBool() && done->toBool(),
        });
    }
    return steps;
}

std::optional<MTask::Link> readLink(const docdb::Map &data)
{
    const auto it = data.constFind(QStringLiteral("link"));
    if (it == data.constEnd() || !it->isMap())
        return std::nullopt;
    const docdb::Map &link = *it->mapIf();
    if (!link.contains(QStringLiteral("krId")) && !link.contains(QStringLiteral("objId")))
        return std::nullopt;
    return MTask::Link{textOf(link, "objId"), textOf(link, "krId"), textOf(link, "initId"), textOf(link, "label")};
}

} // namespace

std::optional<MTask> MTask::fromDocument(const QString &id, const docdb::Map &data)
{
    const auto text = textOf(data, "text");
    if (!text)
        return std::nullopt;

    MTask task;
    task.id = id;
    task.text = *text;
    task.ownerId = textOf(data, "ownerId").value_or(QString());
    task.createdBy = textOf(data, "createdBy").value_or(task.ownerId);
    task.year = integerOf(data, "year").value_or(0);
    task.quarter = integerOf(data, "quarter").value_or(0);
    const auto done = data.constFind(QStringLiteral("done"));
    task.done = done != data.constEnd() && done->isBool() && done->toBool();
    task.doneAt = integerOf(data, "doneAt");
    task.dueDate = textOf(data, "dueDate");
    task.todayDate = textOf(data, "todayDate");
    task.description = textOf(data, "description").value_or(QString());
    task.tags = DocumentFields::textListOf(data, "tags").value_or(QStringList());
    task.subtasks = readSubtasks(data);
    task.link = readLink(data);
    task.repeatRule = textOf(data, "repeat").value_or(QStringLiteral("none"));
    task.priority = textOf(data, "priority");
    task.effort = textOf(data, "effort");
    task.rescheduleCount = wholeNumber(data, "rescheduleCount").value_or(0);
    task.todayCount = wholeNumber(data, "todayCount").value_or(0);
    const auto order = data.constFind(QStringLiteral("order"));
    if (order != data.constEnd()) {
        const double value = order->isDouble() ? order->toDouble() : order->isInteger() ? double(order->toInteger()) : 0;
        task.order = std::isfinite(value) ? value : 0;
    }
    const auto verdict = data.constFind(QStringLiteral("linkVerdict"));
    if (verdict != data.constEnd() && verdict->isMap())
        task.linkVerdict = verdict->toMap();
    return task;
}

docdb::Array MTask::subtasksData(const MTask &task)
{
    docdb::Array steps;
    steps.reserve(task.subtasks.size());
    for (const Subtask &step : task.subtasks) {
        steps.append(docdb::Map{
            {QStringLiteral("id"), step.id},
            {QStringLiteral("text"), step.text},
            {QStringLiteral("done"), step.done},
        });
    }
    return steps;
}

bool MTask::operator==(const MTask &other) const
{
    return id == other.id && text == other.text && done == other.done && dueDate == other.dueDate
           && todayDate == other.todayDate && tags == other.tags && subtasks == other.subtasks
           && description == other.description && priority == other.priority && effort == other.effort
           && repeatRule == other.repeatRule && link == other.link;
}

MTask::BucketBounds MTask::BucketBounds::forToday(const QString &today)
{
    const QString monday = DateISO::nextMonday();
    return BucketBounds{today, monday, DateISO::addingDays(7, monday)};
}

MTask::Bucket MTask::bucket(const MTask &task, const QString &today)
{
    return bucket(task, BucketBounds::forToday(today));
}

MTask::Bucket MTask::bucket(const MTask &task, const BucketBounds &bounds)
{
    if (task.dueDate && *task.dueDate < bounds.today)
        return Bucket::overdue;
    if (task.todayDate && *task.todayDate == bounds.today)
        return Bucket::today;
    if (!task.dueDate)
        return Bucket::noDate;
    const QString &due = *task.dueDate;
    if (due == bounds.today)
        return Bucket::today;
    if (due < bounds.nextMonday)
        return Bucket::thisWeek;
    if (due < bounds.mondayAfterNext)
        return Bucket::nextWeek;
    return Bucket::later;
}

QString MTask::rawValue(Bucket bucket)
{
    switch (bucket) {
    case Bucket::overdue: return QStringLiteral("overdue");
    case Bucket::today: return QStringLiteral("today");
    case Bucket::thisWeek: return QStringLiteral("thisWeek");
    case Bucket::nextWeek: return QStringLiteral("nextWeek");
    case Bucket::later: return QStringLiteral("later");
    case Bucket::noDate: return QStringLiteral("noDate");
    }
    return {};
}

const QList<MTask::Bucket> &MTask::allBuckets()
{
    static const QList<Bucket> buckets{Bucket::overdue, Bucket::today, Bucket::thisWeek,
                                       Bucket::nextWeek, Bucket::later, Bucket::noDate};
    return buckets;
}

std::optional<MTask::Bucket> MTask::bucketFromRawValue(const QString &raw)
{
    for (Bucket bucket : allBuckets()) {
        if (rawValue(bucket) == raw)
            return bucket;
    }
    return std::nullopt;
}

const QList<std::pair<QString, QString>> &MTask::repeatTable()
{
    static const QList<std::pair<QString, QString>> table{
        {QStringLiteral("none"), QStringLiteral("Doesn't repeat")},
        {QStringLiteral("daily"), QStringLiteral("Every day")},
        {QStringLiteral("weekdays"), QStringLiteral("Every weekday")},
        {QStringLiteral("weekly"), QStringLiteral("Every week")},
        {QStringLiteral("fortnightly"), QStringLiteral("Every 2 weeks")},
        {QStringLiteral("monthly"), QStringLiteral("Every month")},
    };
    return table;
}

const QStringList &MTask::repeatOptions()
{
    static const QStringList options = [] {
        QStringList keys;
        for (const auto &[key, label] : repeatTable())
            keys.append(key);
        return keys;
    }();
    return options;
}

bool MTask::repeats() const
{
    return repeatRule != QLatin1String("none") && repeatOptions().contains(repeatRule);
}

std::optional<QString> MTask::nextDate(const QString &repeatKey, const QString &day)
{
    const auto start = DateISO::fromDayString(day);
    if (!start)
        return std::nullopt;
    QDate next;
    if (repeatKey == QLatin1String("daily")) {
        next = start->addDays(1);
    } else if (repeatKey == QLatin1String("weekdays")) {
        // The locale names the working days; a locale that names none would
        // otherwise step forever, so a week of steps is the most taken.
        const QList<Qt::DayOfWeek> working = QLocale().weekdays();
        next = start->addDays(1);
        for (int step = 0; step < 7 && !working.contains(Qt::DayOfWeek(next.dayOfWeek())); ++step)
            next = next.addDays(1);
    } else if (repeatKey == QLatin1String("weekly")) {
        next = start->addDays(7);
    } else if (repeatKey == QLatin1String("fortnightly")) {
        next = start->addDays(14);
    } else if (repeatKey == QLatin1String("monthly")) {
        const QDate firstOfNext = QDate(start->year(), start->month(), 1).addMonths(1);
        next = QDate(firstOfNext.year(), firstOfNext.month(), qMin(start->day(), firstOfNext.daysInMonth()));
    } else {
        return std::nullopt;
    }
    return DateISO::toDayString(next);
}

std::optional<QString> MTask::nextOccurrence(const QString &repeatKey, const std::optional<QString> &dueDate,
                                             const QString &today)
{
    if (repeatKey == QLatin1String("none") || !repeatOptions().contains(repeatKey))
        return std::nullopt;
    auto next = nextDate(repeatKey, dueDate.value_or(today));
    if (!next)
        return std::nullopt;
    if (*next > today)
        return next;
    for (int step = 0; step < 400; ++step) {
        const auto after = nextDate(repeatKey, *next);
        if (!after || *after == *next)
            return next;
        if (*after > today)
            return after;
        next = after;
    }
    return next;
}
