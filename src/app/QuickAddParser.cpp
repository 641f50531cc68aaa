/*
 * Parses a quick-add line into task text, tags, priority and due date. parse splits the line at
 * spaces and pulls out #tag and !priority markers wherever they stand. It then reads a date phrase
 * from the last three remaining words at most, removes those words and trims what is left into the
 * text. Dates are worked out in local time from `now` and returned as DateISO day strings, bounded
 * by dateAfterDays. toNewTask copies the result into a TaskStore::NewTask.
 */
#include "QuickAddParser.h"

#include "DateISO.h"
#include "TabsAndSpaces.h"

#include <QHash>

#include <limits>

namespace QuickAddParser {

namespace {

// Both tables are built once; function-local statics are thread-safe.
const QHash<QString, QString> &priorities()
{
    // Keys are lower case; takeMarker lowers the marker before looking it up.
    static const QHash<QString, QString> table{
        {QStringLiteral("high"), QStringLiteral("high")},
        {QStringLiteral("hi"), QStringLiteral("high")},
        {QStringLiteral("h"), QStringLiteral("high")},
        {QStringLiteral("med"), QStringLiteral("medium")},
        {QStringLiteral("medium"), QStringLiteral("medium")},
        {QStringLiteral("m"), QStringLiteral("medium")},
        {QStringLiteral("low"), QStringLiteral("low")},
        {QStringLiteral("l"), QStringLiteral("low")},
    };
    return table;
}

// Weekday words to 1 = Sunday ... 7 = Saturday.
const QHash<QString, int> &weekdays()
{
    static const QHash<QString, int> table{
        {QStringLiteral("sunday"), 1},    {QStringLiteral("sun"), 1},
        {QStringLiteral("monday"), 2},    {QStringLiteral("mon"), 2},
        {QStringLiteral("tuesday"), 3},   {QStringLiteral("tue"), 3},
        {QStringLiteral("tues"), 3},      {QStringLiteral("wednesday"), 4},
        {QStringLiteral("wed"), 4},       {QStringLiteral("thursday"), 5},
        {QStringLiteral("thu"), 5},       {QStringLiteral("thur"), 5},
        {QStringLiteral("thurs"), 5},     {QStringLiteral("friday"), 6},
        {QStringLiteral("fri"), 6},       {QStringLiteral("saturday"), 7},
        {QStringLiteral("sat"), 7},
    };
    return table;
}

QDate localDay(const QDateTime &now)
{
    return now.toLocalTime().date();
}

// 1 = Sunday ... 7 = Saturday; Qt counts Monday 1 ... Sunday 7.
int weekdayOf(const QDateTime &now)
{
    // Monday, Qt's 1, gives 1 % 7 + 1 = 2; Sunday, Qt's 7, gives 0 + 1 = 1.
    return localDay(now).dayOfWeek() % 7 + 1;
}

// Days to the coming weekday w: 0 when it is today's.
int daysToWeekday(int w, const QDateTime &now)
{
    // From a Wednesday (4) to Monday (2): (2 - 4 + 7) % 7 = 5 days.
    return (w - weekdayOf(now) + 7) % 7;
}

// An optional sign and ASCII digits only, within the signed 64-bit range.
std::optional<qint64> wholeNumber(const QString &word)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < word.size() && (word[i] == QLatin1Char('+') || word[i] == QLatin1Char('-'))) {
        negative = word[i] == QLatin1Char('-');
        ++i;
    }
    // Empty text or a bare sign is not a number.
    if (i == word.size())
        return std::nullopt;
    // Accumulate towards the negative side, which holds one value more.
    qint64 value = 0;
    for (; i < word.size(); ++i) {
        const char16_t c = word[i].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const int digit = c - u'0';
        // Rejects the digit when value * 10 - digit would fall below the minimum.
        if (value < (std::numeric_limits<qint64>::min() + digit) / 10)
            return std::nullopt;
        // "-12" builds 0, -1, -12 and keeps the sign; "+12" builds -12 and is negated below.
        value = value * 10 - digit;
    }
    if (!negative) {
        // "9223372036854775808" reaches the minimum, which has no positive counterpart, so it is
        // refused.
        if (value == std::numeric_limits<qint64>::min())
            return std::nullopt;
        value = -value;
    }
    return value;
}

struct DatePhrase
{
    // How many words parse removes from the end of the line.
    qsizetype words = 0; // how many words it takes from the end
    std::optional<QString> dueDate;
    bool today = false;
};

// Rule 2's "next <weekday>": the coming one when it is more than three whole
// days away, else the one a week after it.
std::optional<QString> nextWeekday(int w, const QDateTime &now)
{
    // Today's own weekday is pushed a week ahead.
    const int d = daysToWeekday(w, now);
    const auto candidate = dateAfterDays(d == 0 ? 7 : d, now);
    if (!candidate)
        return std::nullopt;
    const auto start = DateISO::startOfDay(*candidate);
    // From Wednesday 10:00, "next sunday" is d = 4 days off, but daysFromNow to Sunday 00:00
    // counts only 3, so the Sunday after, 11 days off, is taken; an invalid start keeps the first
    // candidate.
    if (!start || daysFromNow(*start, now) > 3)
        return candidate;
    return dateAfterDays(d == 0 ? 14 : d + 7, now);
}

std::optional<DatePhrase> datePhrase(const QStringList &lower, const QDateTime &now)
{
    const qsizetype n = lower.size();
    if (n == 0)
        return std::nullopt;
    const QString &last = lower[n - 1];
    const auto &days = weekdays();

    if (n >= 2) {
        const QString &before = lower[n - 2];
        // Two-word phrases are tried before "in N ..." and before single words.
        if (before == QLatin1String("next") && last == QLatin1String("week")) {
            const QDate day = localDay(now);
            // The coming Monday: 8 - Qt's weekday gives 7 on a Monday and 1 on a Sunday.
            if (auto due = dateAfterDays(8 - day.dayOfWeek(), now))
                return DatePhrase{2, due, false};
        }
        if (before == QLatin1String("next") && days.contains(last)) {
            if (auto due = nextWeekday(days.value(last), now))
                return DatePhrase{2, due, false};
        }
        // "<weekday> week" means that weekday a week after the coming one, 14 days off when it is
        // today's.
        if (last == QLatin1String("week") && days.contains(before)) {
            const int d = daysToWeekday(days.value(before), now);
            if (auto due = dateAfterDays(d == 0 ? 14 : d + 7, now))
                return DatePhrase{2, due, false};
        }
    }
    if (n >= 3 && lower[n - 3] == QLatin1String("in")) {
        const bool weeks = last == QLatin1String("week") || last == QLatin1String("weeks");
        const bool plainDays = last == QLatin1String("day") || last == QLatin1String("days");
        // N may be zero or negative; "in 2 weeks" gives 14 days.
        const auto count = (weeks || plainDays) ? wholeNumber(lower[n - 2]) : std::nullopt;
        if (count) {
            qint64 total = *count;
            // A count whose day cannot be reached stays in the text.
            if (!weeks || !qMulOverflow(*count, qint64(7), &total)) {
                // An offset out of range makes dateAfterDays fail, so the words stay in the text.
                if (auto due = dateAfterDays(total, now))
                    return DatePhrase{3, due, false};
            }
        }
    }
    if (days.contains(last)) {
        const int d = daysToWeekday(days.value(last), now);
        // A bare weekday that is today's means a week from today.
        if (auto due = dateAfterDays(d == 0 ? 7 : d, now))
            return DatePhrase{1, due, false};
    } else if (last == QLatin1String("tomorrow")) {
        if (auto due = dateAfterDays(1, now))
            return DatePhrase{1, due, false};
    } else if (last == QLatin1String("today")) {
        // Only "today" sets the today flag, with today's date as the due date.
        return DatePhrase{1, DateISO::toDayString(localDay(now)), true};
    } else if (last == QLatin1String("later")) {
        // "later" is removed from the text but sets no date.
        return DatePhrase{1, std::nullopt, false};
    }
    return std::nullopt;
}

} // namespace

bool takeMarker(const QString &word, QStringList &tags, std::optional<QString> &priority)
{
    // A lone "#" is kept as a word; the tag keeps its case, and repeats are appended again.
    if (word.size() > 1 && word.startsWith(QLatin1Char('#'))) {
        tags.append(word.mid(1));
        return true;
    }
    if (word.size() > 1 && word.startsWith(QLatin1Char('!'))) {
        // An unknown "!word" stays in the text; a later priority marker overrides an earlier one.
        const auto found = priorities().constFind(word.mid(1).toLower());
        if (found != priorities().constEnd()) {
            priority = *found;
            return true;
        }
    }
    return false;
}

std::optional<QString> dateAfterDays(qint64 days, const QDateTime &now)
{
    const QDate start = localDay(now);
    // Day strings hold four-digit years; keep well inside QDate's own range.
    constexpr qint64 reach = 10000LL * 366;
    if (!start.isValid() || days > reach || days < -reach)
        return std::nullopt;
    const QDate day = start.addDays(days);
    if (!day.isValid() || day.year() < 1 || day.year() > 9999)
        return std::nullopt;
    return DateISO::toDayString(day);
}

qint64 daysFromNow(const QDateTime &date, const QDateTime &now)
{
    // Invalid input counts as a week away.
    if (!date.isValid() || !now.isValid())
        return 7;
    // Count calendar days, then drop the last one when the time of day of
    // `now` has not been reached yet on the target day.
    qint64 days = localDay(now).daysTo(date.toLocalTime().date());
    // From Wednesday 10:00 to Sunday 00:00 the calendar count is 4, but Sunday 10:00 lies past the
    // target, so 3; negative counts move towards zero the same way.
    if (days > 0 && now.addDays(days) > date)
        --days;
    else if (days < 0 && now.addDays(days) < date)
        ++days;
    return days;
}

TaskStore::NewTask Result::toNewTask() const
{
    return {.text = text, .tags = tags, .dueDate = dueDate, .onToday = today, .priority = priority};
}

Result parse(const QString &line, const QDateTime &now)
{
    Result result;
    QStringList words;
    // Only spaces separate words; runs of spaces leave no empty words.
    for (const QString &word : line.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (!takeMarker(word, result.tags, result.priority))
            words.append(word);
    }

    // Only the last three words can form the date phrase.
    QStringList lower;
    // Markers are already gone, so in "call mum fri #work" the word "fri" is the last word and
    // still dates the task.
    const qsizetype from = qMax<qsizetype>(0, words.size() - 3);
    for (qsizetype i = from; i < words.size(); ++i)
        lower.append(words[i].toLower());

    if (const auto phrase = datePhrase(lower, now)) {
        // The phrase's words are always the last ones, so cutting the list's tail removes exactly
        // them.
        words.resize(words.size() - phrase->words);
        result.dueDate = phrase->dueDate;
        result.today = phrase->today;
    }
    // The text may be empty when the whole line was markers and a date phrase.
    result.text = TabsAndSpaces::trimmed(words.join(QLatin1Char(' ')));
    return result;
}

} // namespace QuickAddParser
