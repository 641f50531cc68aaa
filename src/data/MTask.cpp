/*
 * Turns personal task documents into MTask values and steps back into stored form, sorts tasks
 * into due-day buckets, and computes repeat dates. fromDocument reads leniently: a field of the
 * wrong type keeps its default, and only a missing or non-text text rejects the document.
 * Bucketing compares day strings with < as text, so it relies on those strings sorting as their
 * days do. Repeat keys come from repeatTable, and nextOccurrence drives nextDate forward until it
 * passes today.
 */
#include "MTask.h"

#include "DateISO.h"
#include "DocumentFields.h"

#include <QLocale>
#include <QUuid>

#include <cmath>

namespace {

using docdb::Value;
using DocumentFields::textOf;
using namespace Qt::Literals::StringLiterals;

// Gives an empty list when the field is not an array or when any element is not a map, so one
// non-map element drops every step. Elements without text are skipped one at a time.
QList<MTask::Subtask> readSubtasks(const Value &field)
{
    if (!field.isArray())
        return {};
    const docdb::Array &elements = *field.arrayIf();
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
        // A step without an id gets a fresh uppercase UUID, so reading the same document twice
        // gives such a step different ids. done is true only for a boolean true.
        steps.append(MTask::Subtask{
            id ? *id : QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(),
            *text,
            done != step.constEnd() && done->isBool() && done->toBool(),
        });
    }
    return steps;
}

std::optional<MTask::Link> readLink(const Value &field)
{
    if (!field.isMap())
        return std::nullopt;
    const docdb::Map &link = *field.mapIf();
    // A map counts as a link only when it has a krId or objId key, whatever the values are.
    if (!link.contains(QStringLiteral("krId")) && !link.contains(QStringLiteral("objId")))
        return std::nullopt;
    return MTask::Link{textOf(link, "objId"), textOf(link, "krId"), textOf(link, "initId"), textOf(link, "label")};
}

} // namespace

std::optional<MTask> MTask::fromDocument(const QString &id, const docdb::Map &data)
{
    // One walk over the fields, each handed to its member by name: a start
    // reads every open task, and a lookup per member costs several string
    // comparisons each.
    const Value *text = nullptr;
    const Value *createdBy = nullptr;
    const Value *subtasks = nullptr;
    const Value *link = nullptr;
    MTask task;
    for (auto it = data.cbegin(); it != data.cend(); ++it) {
        const QString &key = it.key();
        const Value &value = it.value();
        const auto is = [&key](QLatin1StringView name) { return key == name; };
        const auto textInto = [&value](QString &member) {
            if (value.isString())
                member = value.toString();
        };
        const auto optionalTextInto = [&value](std::optional<QString> &member) {
            if (value.isString())
                member = value.toString();
        };
        // Takes integers and doubles with no fraction: 3.0 gives 3, while 3.5 leaves the member as
        // it was. A whole double that truncated refuses becomes 0.
        const auto wholeInto = [&value](qint64 &member) {
            if (value.isInteger())
                member = value.toInteger();
            else if (value.isDouble() && std::trunc(value.toDouble()) == value.toDouble())
                member = DocumentFields::truncated(value.toDouble()).value_or(0);
        };
        // Branching on key length first compares each key only with names of that length. For
        // example, a 7-letter key is checked against "ownerId", "quarter" and "dueDate" alone.
        switch (key.size()) {
        case 4:
            if (is("text"_L1))
                text = &value;
            else if (is("year"_L1))
                task.year = DocumentFields::integerOf(value).value_or(0);
            else if (is("done"_L1))
                task.done = value.isBool() && value.toBool();
            else if (is("tags"_L1))
                task.tags = DocumentFields::textListOf(value).value_or(QStringList());
            else if (is("link"_L1))
                link = &value;
            break;
        case 5:
            if (is("order"_L1)) {
                // Takes a double or an integer. Any other type, NaN or infinity gives 0.
                const double order = value.isDouble() ? value.toDouble() : value.isInteger() ? double(value.toInteger()) : 0;
                task.order = std::isfinite(order) ? order : 0;
            }
            break;
        case 6:
            if (is("doneAt"_L1))
                task.doneAt = DocumentFields::integerOf(value);
            else if (is("repeat"_L1))
                textInto(task.repeatRule);
            else if (is("effort"_L1))
                optionalTextInto(task.effort);
            break;
        case 7:
            if (is("ownerId"_L1))
                textInto(task.ownerId);
            else if (is("quarter"_L1))
                task.quarter = DocumentFields::integerOf(value).value_or(0);
            else if (is("dueDate"_L1))
                optionalTextInto(task.dueDate);
            break;
        case 8:
            if (is("subtasks"_L1))
                subtasks = &value;
            else if (is("priority"_L1))
                optionalTextInto(task.priority);
            break;
        case 9:
            if (is("createdBy"_L1))
                createdBy = &value;
            else if (is("todayDate"_L1))
                optionalTextInto(task.todayDate);
            break;
        case 10:
            if (is("todayCount"_L1))
                wholeInto(task.todayCount);
            break;
        case 11:
            if (is("description"_L1))
                textInto(task.description);
            else if (is("linkVerdict"_L1) && value.isMap())
                task.linkVerdict = *value.mapIf();
            break;
        case 15:
            if (is("rescheduleCount"_L1))
                wholeInto(task.rescheduleCount);
            break;
        default:
            break;
        }
    }
    // An empty text string is still accepted; only a missing or non-text one rejects the task.
    if (!text || !text->isString())
        return std::nullopt;
    task.id = id;
    task.text = text->toString();
    // By now the loop has filled ownerId, wherever it sat in the map.
    task.createdBy = createdBy && createdBy->isString() ? createdBy->toString() : task.ownerId;
    if (subtasks)
        task.subtasks = readSubtasks(*subtasks);
    if (link)
        task.link = readLink(*link);
    return task;
}

// Writes every step with its id, including ids generated on reading, so saving a parsed task
// stores ids for steps that had none.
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
    // The week after next starts 7 days after the next Monday.
    return BucketBounds{today, monday, DateISO::addingDays(7, monday)};
}

MTask::Bucket MTask::bucket(const MTask &task, const QString &today)
{
    return bucket(task, BucketBounds::forToday(today));
}

// The order of checks decides ties. A due date before today gives overdue even when todayDate is
// today. A todayDate of today gives today even with a due date next month or no due date at all.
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
    // A due day after today but before next Monday is this week; from next Monday up to the Monday
    // after, it is next week.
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
    // Reached only for a value outside the six enumerators, such as one cast from an int, and
    // gives an empty string.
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
    // Linear search over the six buckets; unknown text gives none.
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
    // "none" is itself in the options, so it is excluded separately; an unknown rule does not
    // repeat.
    return repeatRule != QLatin1String("none") && repeatOptions().contains(repeatRule);
}

std::optional<QString> MTask::nextDate(const QString &repeatKey, const QString &day)
{
    const auto start = DateISO::fromDayString(day);
    // An unparseable day gives none, as does any key outside the five handled here, "none"
    // included.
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
        // At most 7 extra steps. If the locale names no working day, the result is 8 days after
        // the start day.
        for (int step = 0; step < 7 && !working.contains(Qt::DayOfWeek(next.dayOfWeek())); ++step)
            next = next.addDays(1);
    } else if (repeatKey == QLatin1String("weekly")) {
        next = start->addDays(7);
    } else if (repeatKey == QLatin1String("fortnightly")) {
        next = start->addDays(14);
    } else if (repeatKey == QLatin1String("monthly")) {
        // Goes through the first of the next month and clamps the day. From Jan 31 this gives the
        // last day of February, 28 or 29. The clamp carries on: stepping from Feb 28 gives Mar 28.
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
    // The same test as repeats(), applied to a given key rather than the task's own rule.
    if (repeatKey == QLatin1String("none") || !repeatOptions().contains(repeatKey))
        return std::nullopt;
    // Without a due date the series starts from today, so the first candidate is the step after
    // today.
    auto next = nextDate(repeatKey, dueDate.value_or(today));
    if (!next)
        return std::nullopt;
    if (*next > today)
        return next;
    // Catches up a long-overdue series. A daily task due 30 days ago first gives 29 days ago, then
    // needs 30 more steps to reach tomorrow. After 400 steps the last day is returned even if it
    // is not past today.
    for (int step = 0; step < 400; ++step) {
        const auto after = nextDate(repeatKey, *next);
        // A failed step, or one that gives the same day, ends the walk with the last good day
        // instead of looping.
        if (!after || *after == *next)
            return next;
        if (*after > today)
            return after;
        next = after;
    }
    return next;
}
