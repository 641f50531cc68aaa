/*
 * Table-driven tests of QuickAddParser::parse, which splits a quick-add line into remaining text,
 * "#" tags, a "!" priority, a due day and a today flag, always against a fixed moment so weekday
 * arithmetic is reproducible. Each test hands checkRows a moment built by at() and a list of Row
 * expectations; the last two tests cover the fallback to Clock when no moment is given, and
 * daysFromNow, the whole-day count that "next <weekday>" relies on.
 */
#include "Clock.h"
#include "QuickAddParser.h"

#include <gtest/gtest.h>

namespace {

// Builds a local-time moment from calendar parts; because no zone is given, results follow the
// machine's time zone, which the clock-change test checks before relying on it.
QDateTime at(int y, int m, int d, int hour, int minute = 0, int second = 0)
{
    return QDateTime(QDate(y, m, d), QTime(hour, minute, second));
}

// Expected values: "" stands for no due day and no priority; tags are joined by ",".
struct Row
{
    const char *line;
    const char *text;
    const char *tags;
    // Expected due day as "yyyy-MM-dd", e.g. "2026-03-20".
    const char *due;
    // Expected today flag: in these rows it is true when the line has no date phrase or ends with
    // "today", and false for any other date, including "in 0 days", and for "later".
    bool today;
    // Expected priority as its full name ("high", "medium", "low"), whatever short form the line
    // used.
    const char *priority;
};

void checkRows(const QDateTime &now, std::initializer_list<Row> rows)
{
    // SCOPED_TRACE prefixes every failure inside this iteration with the moment and the input
    // line, so a failing row can be found in the table.
    for (const Row &row : rows) {
        const QString line = QString::fromUtf8(row.line);
        SCOPED_TRACE(testing::Message() << now.toString(Qt::ISODate).toStdString() << " \""
                                        << row.line << "\"");
        const auto result = QuickAddParser::parse(line, now);
        EXPECT_EQ(result.text.toStdString(), row.text);
        EXPECT_EQ(result.tags.join(QLatin1Char(',')).toStdString(), row.tags);
        // value_or turns a missing value into "", and the next check requires presence to match a
        // non-empty expectation, so a present but empty due day fails here.
        EXPECT_EQ(result.dueDate.value_or(QString()).toStdString(), row.due);
        EXPECT_EQ(result.dueDate.has_value(), *row.due != 0);
        EXPECT_EQ(result.today, row.today);
        EXPECT_EQ(result.priority.value_or(QString()).toStdString(), row.priority);
        EXPECT_EQ(result.priority.has_value(), *row.priority != 0);
    }
}

} // namespace

// Wednesday 18 March 2026, 14:00.
TEST(QuickAddParser, MidWeekLines)
{
    // Worked from Wednesday 18th: a bare weekday is the next one strictly after today ("friday"
    // gives 20, "wednesday" gives 25); "friday week" adds seven to that (27); "in 2 weeks" is 14
    // days (1 April); "next monday" keeps 23 but "next friday" gives 27, see the four-day rule
    // below.
    checkRows(at(2026, 3, 18, 14), {
        {"ship the deck friday #eng", "ship the deck", "eng", "2026-03-20", false, ""},
        {"in 3 days", "", "", "2026-03-21", false, ""},
        {"!high", "", "", "", true, "high"},
        {"", "", "", "", true, ""},
        {"call the bank next friday", "call the bank", "", "2026-03-27", false, ""},
        {"call the bank next monday", "call the bank", "", "2026-03-23", false, ""},
        {"next sunday", "", "", "2026-03-29", false, ""},
        {"next wednesday", "", "", "2026-03-25", false, ""},
        {"next saturday", "", "", "2026-03-28", false, ""},
        {"review plan friday week", "review plan", "", "2026-03-27", false, ""},
        {"wednesday week", "", "", "2026-04-01", false, ""},
        {"pay rent in 2 weeks", "pay rent", "", "2026-04-01", false, ""},
        {"plan Q3 in 1 week #OKR !m", "plan Q3", "OKR", "2026-03-25", false, "medium"},
        {"in 0 days", "", "", "2026-03-18", false, ""},
        {"in -2 days", "", "", "2026-03-16", false, ""},
        {"in two days", "in two days", "", "", true, ""},
        {"in 3", "in 3", "", "", true, ""},
        {"email the group tomorrow !Hi #Work", "email the group", "Work", "2026-03-19", false, "high"},
        {"water plants today", "water plants", "", "2026-03-18", true, ""},
        {"tidy desk later", "tidy desk", "", "", false, ""},
        {"buy milk", "buy milk", "", "", true, ""},
        {"update # list", "update # list", "", "", true, ""},
        {"!urgent fix", "!urgent fix", "", "", true, ""},
        {"a !low !high", "a", "", "", true, "high"},
        {"Ship FRIDAY", "Ship", "", "2026-03-20", false, ""},
        {"wednesday", "", "", "2026-03-25", false, ""},
        {"friday review notes", "friday review notes", "", "", true, ""},
        {"next month", "next month", "", "", true, ""},
        {"today tomorrow", "today", "", "2026-03-19", false, ""},
        {"#friday memo", "memo", "friday", "", true, ""},
        {"next week #a #b", "", "a,b", "2026-03-23", false, ""},
    });
}

TEST(QuickAddParser, MarkersStandAnywhereAndKeepTheirCaseAndOrder)
{
    // Markers are removed wherever they stand; tags keep case, order and duplicates, and only the
    // first "#" is stripped ("##x" gives "#x"). When several priorities appear the last one wins;
    // "!h", "!hi", "!m", "!Med" and "!l" are accepted, while "!hig", "!mediu" and "!lowest" stay
    // in the text, as do bare "#" and "!".
    checkRows(at(2026, 3, 18, 14), {
        {"#b buy !h milk #A", "buy milk", "b,A", "", true, "high"},
        {"#x #x one", "one", "x,x", "", true, ""},
        {"##x go", "go", "#x", "", true, ""},
        {"# ! !! go", "# ! !! go", "", "", true, ""},
        {"!HIGH !Med call", "call", "", "", true, "medium"},
        {"!l !hi", "", "", "", true, "high"},
        {"!hig !lowest !mediu", "!hig !lowest !mediu", "", "", true, ""},
        {"call mum #family friday", "call mum", "family", "2026-03-20", false, ""},
        {"ship !high friday #eng", "ship", "eng", "2026-03-20", false, "high"},
        {"#tag", "", "tag", "", true, ""},
    });
}

TEST(QuickAddParser, OnlyTheEndOfTheLineIsADatePhrase)
{
    // After markers are removed, only the last words can form a date phrase, so "call mum #family
    // friday" still finds Friday. "later" takes no date and leaves the text before it, even "in 3
    // days", untouched.
    checkRows(at(2026, 3, 18, 14), {
        {"tomorrow call", "tomorrow call", "", "", true, ""},
        {"in 3 days review", "in 3 days review", "", "", true, ""},
        {"in 3 days later", "in 3 days", "", "", false, ""},
        {"meet next week", "meet", "", "2026-03-23", false, ""},
        {"NEXT Week", "", "", "2026-03-23", false, ""},
        {"In 3 DAYS", "", "", "2026-03-21", false, ""},
        {"in 1 day", "", "", "2026-03-19", false, ""},
        {"in 3 weeks", "", "", "2026-04-08", false, ""},
        {"in 3 months", "in 3 months", "", "", true, ""},
        {"in 3 fortnights", "in 3 fortnights", "", "", true, ""},
        {"thu", "", "", "2026-03-19", false, ""},
        {"thur", "", "", "2026-03-19", false, ""},
        {"thurs", "", "", "2026-03-19", false, ""},
        {"tues", "", "", "2026-03-24", false, ""},
        {"sat", "", "", "2026-03-21", false, ""},
        {"fr", "fr", "", "", true, ""},
        {"fridays", "fridays", "", "", true, ""},
        // A weekday that the "next"/"week" forms do not take still ends the line.
        {"week friday", "week", "", "2026-03-20", false, ""},
        {"next next friday", "next", "", "2026-03-27", false, ""},
        {"next", "next", "", "", true, ""},
        {"week", "week", "", "", true, ""},
        {"later", "", "", "", false, ""},
        {"today", "", "", "2026-03-18", true, ""},
        {"Today", "", "", "2026-03-18", true, ""},
    });
}

TEST(QuickAddParser, CountsReadAsWholeNumbersOnly)
{
    // Counts take an optional sign and leading zeros but no decimals, exponents or non-ASCII
    // digits. 1317624576693539402 fits in 64 bits, yet times seven is 9223372036854775814, past
    // the maximum; 3000000 days would land past year 9999, while 2000000 lands in 7502.
    checkRows(at(2026, 3, 18, 14), {
        {"in +3 days", "", "", "2026-03-21", false, ""},
        {"in 007 days", "", "", "2026-03-25", false, ""},
        {"in -1 week", "", "", "2026-03-11", false, ""},
        {"in 3.5 days", "in 3.5 days", "", "", true, ""},
        {"in 1e2 days", "in 1e2 days", "", "", true, ""},
        {"in + days", "in + days", "", "", true, ""},
        {"in - days", "in - days", "", "", true, ""},
        {"in 3x days", "in 3x days", "", "", true, ""},
        {"in ３ days", "in ３ days", "", "", true, ""},
        // Beyond 64 bits, or a day no calendar string can hold: the words stay.
        {"in 9223372036854775808 days", "in 9223372036854775808 days", "", "", true, ""},
        {"in 9223372036854775807 days", "in 9223372036854775807 days", "", "", true, ""},
        {"in -9223372036854775808 days", "in -9223372036854775808 days", "", "", true, ""},
        {"in 1317624576693539402 weeks", "in 1317624576693539402 weeks", "", "", true, ""},
        {"in 3000000 days", "in 3000000 days", "", "", true, ""},
        {"in 2000000 days", "", "", "7502-01-10", false, ""},
    });
}

TEST(QuickAddParser, WordsSplitAtSpacesOnly)
{
    // Only plain spaces separate words, so "friday\t" is no weekday and "\ttag" is a tag; leading
    // and trailing tabs and no-break spaces are still trimmed from the text.
    checkRows(at(2026, 3, 18, 14), {
        {"  a   b  ", "a b", "", "", true, ""},
        {"a\tb", "a\tb", "", "", true, ""},
        // Tabs and no-break spaces stay in words, but the text is trimmed of them.
        {"\tbuy milk\t", "buy milk", "", "", true, ""},
        {"buy milk friday\t", "buy milk friday", "", "", true, ""},
        {"buy\u00a0friday", "buy\u00a0friday", "", "", true, ""},
        {"buy milk \u00a0", "buy milk", "", "", true, ""},
        {"buy\n", "buy\n", "", "", true, ""},
        {"#\ttag", "", "\ttag", "", true, ""},
    });
}

// Monday 30 March 2026, the day before the end of the month.
TEST(QuickAddParser, OnAMonday)
{
    // "next <weekday>" takes the coming weekday and adds a week when fewer than four whole days
    // lie between now and that day's start. From 10:00 Monday: Friday 3 April is 3 days 14 hours
    // away, so it becomes 10 April, while Saturday 4 April, 4 days 14 hours away, stays.
    checkRows(at(2026, 3, 30, 10), {
        {"friday", "", "", "2026-04-03", false, ""},
        {"monday", "", "", "2026-04-06", false, ""},
        {"tuesday", "", "", "2026-03-31", false, ""},
        {"sun", "", "", "2026-04-05", false, ""},
        {"next monday", "", "", "2026-04-06", false, ""},
        {"next tuesday", "", "", "2026-04-07", false, ""},
        {"next thursday", "", "", "2026-04-09", false, ""},
        {"next friday", "", "", "2026-04-10", false, ""},
        {"next saturday", "", "", "2026-04-04", false, ""},
        {"next sunday", "", "", "2026-04-05", false, ""},
        {"next week", "", "", "2026-04-06", false, ""},
        {"monday week", "", "", "2026-04-13", false, ""},
        {"tuesday week", "", "", "2026-04-07", false, ""},
        {"tomorrow", "", "", "2026-03-31", false, ""},
        {"in 2 days", "", "", "2026-04-01", false, ""},
        {"in 1 week", "", "", "2026-04-06", false, ""},
    });
}

// "next" with a weekday four days ahead counts whole days from now to that
// day's start: four only at exactly midnight.
TEST(QuickAddParser, NextWeekdayFourDaysAheadDependsOnTheSecond)
{
    // At exactly midnight Friday 3 April starts 96 hours away, four whole days, so it stands;
    // Thursday 2 April is only three, so it becomes 9 April.
    checkRows(at(2026, 3, 30, 0, 0, 0), {
        {"next friday", "", "", "2026-04-03", false, ""},
        {"next thursday", "", "", "2026-04-09", false, ""},
    });
    // One second later Friday is 3 days 23:59:59 away, which counts as three, so a week is added.
    checkRows(at(2026, 3, 30, 0, 0, 1), {
        {"next friday", "", "", "2026-04-10", false, ""},
    });
    // Late on Monday, Saturday 4 April is still more than four days away and stays.
    checkRows(at(2026, 3, 30, 23, 59, 59), {
        {"next friday", "", "", "2026-04-10", false, ""},
        {"next saturday", "", "", "2026-04-04", false, ""},
    });
}

// Friday 31 July 2026, the last day of a month.
TEST(QuickAddParser, OnAFridayAtTheEndOfAMonth)
{
    // From 18:00 on Friday 31 July: "next sat" finds Saturday 1 August 0 whole days away and moves
    // to the 8th, while "next thursday" finds 6 August 5 days away and keeps it.
    checkRows(at(2026, 7, 31, 18), {
        {"tomorrow", "", "", "2026-08-01", false, ""},
        {"fri", "", "", "2026-08-07", false, ""},
        {"next fri", "", "", "2026-08-07", false, ""},
        {"mon", "", "", "2026-08-03", false, ""},
        {"next monday", "", "", "2026-08-10", false, ""},
        {"next week", "", "", "2026-08-03", false, ""},
        {"saturday", "", "", "2026-08-01", false, ""},
        {"next sat", "", "", "2026-08-08", false, ""},
        {"thursday", "", "", "2026-08-06", false, ""},
        {"next thursday", "", "", "2026-08-06", false, ""},
        {"wednesday week", "", "", "2026-08-12", false, ""},
        {"in 1 day", "", "", "2026-08-01", false, ""},
        {"in -31 days", "", "", "2026-06-30", false, ""},
        {"today", "", "", "2026-07-31", true, ""},
    });
}

// Sunday 31 May 2026, also the last day of a month.
TEST(QuickAddParser, OnASundayAtTheEndOfAMonth)
{
    checkRows(at(2026, 5, 31, 9), {
        {"next week", "", "", "2026-06-01", false, ""},
        {"monday", "", "", "2026-06-01", false, ""},
        {"next monday", "", "", "2026-06-08", false, ""},
        {"sunday", "", "", "2026-06-07", false, ""},
        {"next sunday", "", "", "2026-06-07", false, ""},
        {"sunday week", "", "", "2026-06-14", false, ""},
        {"thursday", "", "", "2026-06-04", false, ""},
        {"next thursday", "", "", "2026-06-11", false, ""},
        {"next friday", "", "", "2026-06-05", false, ""},
        {"today", "", "", "2026-05-31", true, ""},
        {"in 1 day", "", "", "2026-06-01", false, ""},
    });
}

// Thursday 31 December 2026, late evening: days carry into the next year.
TEST(QuickAddParser, AtTheEndOfAYear)
{
    // Every form must roll over into 2027; "next week" is the coming Monday, 4 January.
    checkRows(at(2026, 12, 31, 23, 30), {
        {"tomorrow", "", "", "2027-01-01", false, ""},
        {"friday", "", "", "2027-01-01", false, ""},
        {"in 1 week", "", "", "2027-01-07", false, ""},
        {"next week", "", "", "2027-01-04", false, ""},
        {"in -365 days", "", "", "2025-12-31", false, ""},
        {"report in 2 weeks #Q1 !low", "report", "Q1", "2027-01-14", false, "low"},
    });
}

// Days are calendar days: a day that is 23 hours long still counts as one.
TEST(QuickAddParser, DaysAreCalendarDaysAcrossClockChanges)
{
    // Precondition: the local zone's offset from UTC grows by one hour between these noons; in a
    // zone without that change the checks below would not exercise a short day.
    ASSERT_EQ(QDateTime(QDate(2026, 3, 29), QTime(12, 0)).offsetFromUtc()
                  - QDateTime(QDate(2026, 3, 28), QTime(12, 0)).offsetFromUtc(),
              3600)
        << "this test runs in a zone that moves its clocks on 29 March 2026";
    // At 23:30 before the 23-hour day, the dates still advance one per calendar day, not per 24
    // hours.
    checkRows(at(2026, 3, 28, 23, 30), {
        {"tomorrow", "", "", "2026-03-29", false, ""},
        {"in 2 days", "", "", "2026-03-30", false, ""},
        {"in 1 week", "", "", "2026-04-04", false, ""},
        {"sunday", "", "", "2026-03-29", false, ""},
    });
    checkRows(at(2026, 10, 24, 0, 30), {
        {"tomorrow", "", "", "2026-10-25", false, ""},
        {"in 2 days", "", "", "2026-10-26", false, ""},
    });
}

TEST(QuickAddParser, ReadsTheClockWhenNoMomentIsGiven)
{
    // Clock::reset runs before any expectation so the fixed time does not carry into later tests
    // even when a check fails.
    Clock::set(at(2026, 7, 31, 18));
    const auto result = QuickAddParser::parse(QStringLiteral("ship friday"));
    Clock::reset();
    EXPECT_EQ(result.dueDate, QStringLiteral("2026-08-07"));
    // The result with an explicit moment must equal the one read from the clock, compared as a
    // whole.
    EXPECT_EQ(QuickAddParser::parse(QStringLiteral("ship friday"), at(2026, 7, 31, 18)), result);
}

TEST(QuickAddParser, DaysFromNowCountsWholeDaysOnly)
{
    const QDateTime now = at(2026, 3, 18, 14);
    // Counts truncate toward zero: 22nd at midnight is 3 days 10 hours ahead, so 3; the 16th at
    // midnight is 2 days 14 hours behind, so -2, not -3.
    EXPECT_EQ(QuickAddParser::daysFromNow(at(2026, 3, 22, 0), now), 3);
    EXPECT_EQ(QuickAddParser::daysFromNow(at(2026, 3, 22, 14), now), 4);
    EXPECT_EQ(QuickAddParser::daysFromNow(at(2026, 3, 18, 20), now), 0);
    EXPECT_EQ(QuickAddParser::daysFromNow(at(2026, 3, 16, 0), now), -2);
    EXPECT_EQ(QuickAddParser::daysFromNow(at(2026, 3, 16, 20), now), -1);
    // An invalid moment yields 7 here.
    EXPECT_EQ(QuickAddParser::daysFromNow(QDateTime(), now), 7);
}
