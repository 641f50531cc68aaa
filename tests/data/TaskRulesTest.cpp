/*
 * Checks the date rules of MTask: which bucket a task's due and today dates put it in, bucket raw
 * names, the repeat table, and how nextDate and nextOccurrence step a series forward. The
 * TaskRules fixture sets US English as the locale before each test and resets Clock after it.
 * setToday pins Clock to 10:00 on a given day so DateISO::today() returns that date. Dates are ISO
 * text, and the cases show they are compared as strings.
 */
#include "Clock.h"
#include "DateISO.h"
#include "MTask.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace {

using Bucket = MTask::Bucket;

// Builds a task with only an id and the two dates the bucket cases vary.
MTask taskWith(std::optional<QString> due, std::optional<QString> today = std::nullopt)
{
    MTask task;
    task.id = QStringLiteral("t");
    task.dueDate = std::move(due);
    task.todayDate = std::move(today);
    return task;
}

std::optional<QString> day(const char *text)
{
    // Wraps a literal in an engaged optional, so case tables can mix dates with std::nullopt.
    return QString::fromLatin1(text);
}

class TaskRules : public ::testing::Test
{
protected:
    // The weekdays step follows the default locale's working days, so each test starts from a
    // known locale.
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    // Undoes setToday so a pinned clock does not carry into later tests.
    void TearDown() override { Clock::reset(); }
    void setToday(int y, int m, int d) { Clock::set(QDateTime(QDate(y, m, d), QTime(10, 0))); }
};

} // namespace

TEST_F(TaskRules, BucketsAroundATuesday)
{
    setToday(2026, 3, 10);
    const QString today = DateISO::today();
    struct Case
    {
        std::optional<QString> due, todayDate;
        Bucket expected;
    } cases[] = {
        {day("2026-03-09"), std::nullopt, Bucket::overdue},
        {day("2026-03-09"), day("2026-03-10"), Bucket::overdue}, // overdue beats today's list
        {day("2026-03-12"), day("2026-03-10"), Bucket::today},
        {std::nullopt, day("2026-03-10"), Bucket::today},
        {std::nullopt, day("2026-03-09"), Bucket::noDate}, // yesterday's list has no effect
        {std::nullopt, std::nullopt, Bucket::noDate},
        {day("2026-03-10"), std::nullopt, Bucket::today},
        {day("2026-03-11"), std::nullopt, Bucket::thisWeek},
        {day("2026-03-15"), std::nullopt, Bucket::thisWeek}, // Sunday
        {day("2026-03-16"), std::nullopt, Bucket::nextWeek},
        {day("2026-03-22"), std::nullopt, Bucket::nextWeek},
        {day("2026-03-23"), std::nullopt, Bucket::later},
        {day(""), std::nullopt, Bucket::overdue},     // sorts before every day
        {day("someday"), std::nullopt, Bucket::later}, // sorts after every day
    };
    // The cases show the order of the rules. A due date before today is overdue even when
    // todayDate is today. Otherwise a due date of today, or a todayDate equal to today, gives
    // today. Later days through Sunday are thisWeek, the next Monday to Sunday nextWeek, and
    // anything after that later. A todayDate other than today counts for nothing. The empty string
    // and "someday" land in overdue and later because dates compare as text.
    for (const Case &c : cases) {
        EXPECT_EQ(MTask::bucket(taskWith(c.due, c.todayDate), today), c.expected)
            << c.due.value_or(QStringLiteral("-")).toStdString() << " / " << c.todayDate.value_or(QStringLiteral("-")).toStdString();
    }
}

TEST_F(TaskRules, WeekBoundariesOnSundayAndMonday)
{
    // On Sunday the week ends that day, so Monday the 16th already falls in nextWeek.
    setToday(2026, 3, 15); // Sunday
    EXPECT_EQ(MTask::bucket(taskWith(day("2026-03-16")), DateISO::today()), Bucket::nextWeek);
    EXPECT_EQ(MTask::bucket(taskWith(day("2026-03-22")), DateISO::today()), Bucket::nextWeek);
    EXPECT_EQ(MTask::bucket(taskWith(day("2026-03-23")), DateISO::today()), Bucket::later);

    // On Monday thisWeek runs through the 22nd, and nextWeek ends on the 29th.
    setToday(2026, 3, 16); // Monday
    EXPECT_EQ(MTask::bucket(taskWith(day("2026-03-17")), DateISO::today()), Bucket::thisWeek);
    EXPECT_EQ(MTask::bucket(taskWith(day("2026-03-22")), DateISO::today()), Bucket::thisWeek);
    EXPECT_EQ(MTask::bucket(taskWith(day("2026-03-23")), DateISO::today()), Bucket::nextWeek);
    EXPECT_EQ(MTask::bucket(taskWith(day("2026-03-30")), DateISO::today()), Bucket::later);
}

TEST_F(TaskRules, BucketRawValuesRoundTripExactly)
{
    // rawValue and bucketFromRawValue undo each other for every bucket. Matching is exact and
    // case-sensitive, so ThisWeek, thisweek and the empty string give nothing.
    for (Bucket bucket : MTask::allBuckets())
        EXPECT_EQ(MTask::bucketFromRawValue(MTask::rawValue(bucket)), bucket);
    EXPECT_EQ(MTask::bucketFromRawValue(QStringLiteral("thisWeek")), Bucket::thisWeek);
    for (const char *other : {"ThisWeek", "", "tomorrow", "thisweek"})
        EXPECT_FALSE(MTask::bucketFromRawValue(QString::fromLatin1(other)).has_value()) << other;
    // There are six buckets, listed from overdue first to noDate last.
    EXPECT_EQ(MTask::allBuckets().size(), 6);
    EXPECT_EQ(MTask::allBuckets().first(), Bucket::overdue);
    EXPECT_EQ(MTask::allBuckets().last(), Bucket::noDate);
}

TEST_F(TaskRules, RepeatTableKeysAndLabels)
{
    const QStringList keys{QStringLiteral("none"), QStringLiteral("daily"), QStringLiteral("weekdays"),
                           QStringLiteral("weekly"), QStringLiteral("fortnightly"), QStringLiteral("monthly")};
    // repeatOptions lists the table's keys in table order. The labels are checked at index 0 for
    // none and index 4 for fortnightly.
    EXPECT_EQ(MTask::repeatOptions(), keys);
    EXPECT_EQ(MTask::repeatTable().at(0).second, QStringLiteral("Doesn't repeat"));
    EXPECT_EQ(MTask::repeatTable().at(4).second, QStringLiteral("Every 2 weeks"));

    MTask task;
    // repeats() is false for a default task and for keys outside the table, such as hourly.
    EXPECT_FALSE(task.repeats());
    task.repeatRule = QStringLiteral("weekly");
    EXPECT_TRUE(task.repeats());
    task.repeatRule = QStringLiteral("hourly");
    EXPECT_FALSE(task.repeats());
}

TEST_F(TaskRules, NextDateOfEachStep)
{
    struct Case
    {
        const char *key, *from;
        std::optional<QString> expected;
    } cases[] = {
        {"daily", "2026-01-31", day("2026-02-01")},
        {"weekdays", "2026-03-13", day("2026-03-16")}, // Friday
        {"weekdays", "2026-03-14", day("2026-03-16")}, // Saturday
        {"weekdays", "2026-03-15", day("2026-03-16")}, // Sunday
        {"weekdays", "2026-03-16", day("2026-03-17")}, // Monday
        {"weekly", "2026-12-28", day("2027-01-04")},
        {"fortnightly", "2026-02-20", day("2026-03-06")},
        {"monthly", "2026-01-31", day("2026-02-28")},
        {"monthly", "2024-01-31", day("2024-02-29")},
        {"monthly", "2026-03-31", day("2026-04-30")},
        {"monthly", "2026-12-15", day("2027-01-15")},
        {"monthly", "2026-02-28", day("2026-03-28")}, // a series from the 31st stays on the 28th
        {"none", "2026-03-10", std::nullopt},
        {"hourly", "2026-03-10", std::nullopt},
        {"daily", "tomorrow", std::nullopt},
    };
    // Monthly keeps the day number and clamps it to the month's last day: Jan 31 gives Feb 28, or
    // Feb 29 in 2024. Each step starts from the given date alone, so Feb 28 gives Mar 28. Weekdays
    // moves to the next working day, so Friday, Saturday and Sunday all give Monday. none, unknown
    // keys and an unparseable date give nullopt.
    for (const Case &c : cases)
        EXPECT_EQ(MTask::nextDate(QString::fromLatin1(c.key), QString::fromLatin1(c.from)), c.expected) << c.key << " " << c.from;
}

TEST_F(TaskRules, WeekdaysFollowTheLocaleAndCannotLoop)
{
    // Friday and Saturday are the weekend here; Sunday is a working day.
    QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::SaudiArabia));
    // This locale's working days leave out Friday and include Sunday, so a weekdays step from
    // Thursday lands on Sunday.
    const QList<Qt::DayOfWeek> working = QLocale().weekdays();
    ASSERT_FALSE(working.contains(Qt::Friday));
    ASSERT_TRUE(working.contains(Qt::Sunday));
    // Thursday gives Sunday.
    EXPECT_EQ(MTask::nextDate(QStringLiteral("weekdays"), QStringLiteral("2026-03-12")), day("2026-03-15"));

    // Even a locale without working days ends its step.
    QLocale::setDefault(QLocale::c());
    // Only that some date comes back is checked, not which day it is.
    EXPECT_TRUE(MTask::nextDate(QStringLiteral("weekdays"), QStringLiteral("2026-03-13")).has_value());
}

TEST_F(TaskRules, NextOccurrenceIsAlwaysAfterToday)
{
    const QString today = QStringLiteral("2026-03-10");
    struct Case
    {
        const char *key;
        std::optional<QString> due, expected;
    } cases[] = {
        {"weekly", day("2026-02-24"), day("2026-03-17")},
        {"daily", std::nullopt, day("2026-03-11")},
        {"daily", day("2026-03-20"), day("2026-03-21")},
        {"monthly", day("2026-03-10"), day("2026-04-10")},
        {"weekdays", day("2026-03-06"), day("2026-03-11")},
        {"none", day("2026-03-01"), std::nullopt},
        {"yearly", day("2026-03-01"), std::nullopt},
        {"daily", day("not a day"), std::nullopt},
    };
    // The result is the first step of the series strictly after today. Weekly from Feb 24 skips
    // past Mar 10 and lands on Mar 17, and weekdays from Mar 6 gives Mar 11, not today. A due date
    // of today or later takes one step. With no due date the step starts from today.
    for (const Case &c : cases)
        EXPECT_EQ(MTask::nextOccurrence(QString::fromLatin1(c.key), c.due, today), c.expected) << c.key;
}

TEST_F(TaskRules, CatchUpOfAnOldSeriesIsBounded)
{
    const QString today = QStringLiteral("2026-03-10");
    // For a daily series the capped result stays in the past: 1 + 400 one-day steps fall short of
    // the 1,000 days needed to pass today.
    const QString due = DateISO::addingDays(-1000, today);
    // One step from the due day, then at most 400 more.
    EXPECT_EQ(MTask::nextOccurrence(QStringLiteral("daily"), due, today), DateISO::addingDays(401, due));
    // A weekly series 1,000 days behind catches up fully within the bound.
    const auto weekly = MTask::nextOccurrence(QStringLiteral("weekly"), due, today);
    // Weekly needs about 143 seven-day steps, which is under the cap, so the result is the first
    // date after today and within seven days of it.
    ASSERT_TRUE(weekly.has_value());
    EXPECT_GT(*weekly, today);
    EXPECT_LE(*weekly, DateISO::addingDays(7, today));
}
