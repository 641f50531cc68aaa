#pragma once

#include "Clock.h"
#include "TaskStore.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

// The small typed grammar of a task line: "ship the deck friday #eng !high".
// Tag and priority markers may stand anywhere; one date phrase may end the
// line; matching ignores case; whatever is not recognised stays in the text.
namespace QuickAddParser {

struct Result
{
    QString text;                    // remaining words, single-spaced, trimmed
    QStringList tags;                // as typed, in line order, without "#"
    std::optional<QString> dueDate;  // "yyyy-MM-dd"
    bool today = true;               // ends in "today", or names no date
    std::optional<QString> priority; // "high", "medium" or "low"

    // The line as a new task: no description, steps, link or effort, repeat "none".
    TaskStore::NewTask toNewTask() const;

    bool operator==(const Result &) const = default;
};

// The whole grammar. Every line, the empty one included, gives a result.
Result parse(const QString &line, const QDateTime &now = Clock::now());

// A tag or priority word: records it and answers true (the word leaves the
// line); any other word is left alone and answers false.
bool takeMarker(const QString &word, QStringList &tags, std::optional<QString> &priority);

// The day of `now` plus a number of calendar days (not multiples of 24 h);
// none when that day is outside the years a day string can hold.
std::optional<QString> dateAfterDays(qint64 days, const QDateTime &now);

// Whole days from `now` to `date`, a part day not counted; 7 for an invalid date.
qint64 daysFromNow(const QDateTime &date, const QDateTime &now);

} // namespace QuickAddParser
