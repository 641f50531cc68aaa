/*
 * Checks the date helpers that split a quarter into Monday-to-Sunday weeks, pick the current
 * quarter and week, step whole calendar days, and read and write strict yyyy-MM-dd strings. The
 * helpers take the time from Clock, which the tests set or advance, so results do not depend on
 * the machine's day. TearDown resets Clock and restores an English default locale, because some
 * tests change both. The cases cover weeks at quarter edges, a daylight-saving day whose midnight
 * does not exist, and locales whose default calendar is another.
 */
#include "Clock.h"
#include "DateISO.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace {

// Builds a local date and time; the noon default keeps test moments away from midnight.
QDateTime at(int y, int m, int d, int hour = 12, int minute = 0, int second = 0)
{
    return QDateTime(QDate(y, m, d), QTime(hour, minute, second));
}

class DateISOTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        Clock::reset();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    // The default locale is pinned before each test too, so labels such as "Mar 9" do not depend
    // on the machine's settings.
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
};

// Renders each week as "id start end" with day strings, one line per week, so a quarter can be
// compared as a whole string list.
QStringList dayStrings(const QList<DateISO::Week> &weeks)
{
    QStringList out;
    for (const auto &week : weeks)
        out << week.id + QLatin1Char(' ') + DateISO::toDayString(week.start) + QLatin1Char(' ')
                   + DateISO::toDayString(week.end);
    return out;
}

} // namespace

TEST_F(DateISOTest, QuarterWeeksStartOnTheFirstMondayAndMayRunIntoTheNextQuarter)
{
    struct Case
    {
        int year, quarter;
        qsizetype count;
        const char *first;
        const char *last;
    } cases[] = {
        // 1 July 2024 is a Monday.
        {2024, 3, 14, "W1 2024-07-01 2024-07-07", "W14 2024-09-30 2024-10-06"},
        // 1 October 2023 is a Sunday.
        {2023, 4, 13, "W1 2023-10-02 2023-10-08", "W13 2023-12-25 2023-12-31"},
        // 1 January 2026 is a Thursday.
        {2026, 1, 13, "W1 2026-01-05 2026-01-11", "W13 2026-03-30 2026-04-05"},
        {2026, 2, 13, "W1 2026-04-06 2026-04-12", "W13 2026-06-29 2026-07-05"},
    };
    // As the expected values show, W1 begins on the first Monday on or after the quarter's first
    // day, and weeks continue while their Monday lies in the quarter. The last week may therefore
    // end in the next quarter. A quarter opening on a Monday, as Q3 2024 does, gets 14 weeks.
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.year << " Q" << c.quarter);
        const auto weeks = DateISO::weeks(c.year, c.quarter);
        const QStringList text = dayStrings(weeks);
        ASSERT_EQ(text.size(), c.count);
        EXPECT_EQ(text.first().toStdString(), c.first);
        EXPECT_EQ(text.last().toStdString(), c.last);
        for (const auto &week : weeks) {
            // Each week runs from 00:00 on its Monday to 23:59:59 on its Sunday, both ends
            // included.
            EXPECT_EQ(week.start.time(), QTime(0, 0));
            EXPECT_EQ(week.end.time(), QTime(23, 59, 59));
            EXPECT_EQ(week.start.date().dayOfWeek(), Qt::Monday);
        }
    }
}

TEST_F(DateISOTest, CurrentWeekIdIncludesBothEndsAndFallsBackToTheLastWeek)
{
    const auto weeks = DateISO::weeks(2026, 1);
    ASSERT_FALSE(weeks.isEmpty());
    // A week owns both its first moment and its last second; one second after the end already
    // belongs to the next week.
    EXPECT_EQ(DateISO::currentWeekId(2026, 1, weeks[1].start), QStringLiteral("W2"));
    EXPECT_EQ(DateISO::currentWeekId(2026, 1, weeks[1].end), QStringLiteral("W2"));
    EXPECT_EQ(DateISO::currentWeekId(2026, 1, weeks[1].end.addSecs(1)), QStringLiteral("W3"));
    // 1 to 4 January 2026 precede the first Monday.
    for (int day = 1; day <= 4; ++day)
        EXPECT_EQ(DateISO::currentWeekId(2026, 1, at(2026, 1, day)), QStringLiteral("W13")) << day;

    // 1 to 5 April 2026 belong to the second quarter, whose W1 starts on 6 April.
    for (int day = 1; day <= 5; ++day) {
        // The month puts these days in Q2, yet they come before Q2's first Monday, so
        // currentWeekId falls back to the quarter's last week, as the January days before Q1's W1
        // do above.
        Clock::set(at(2026, 4, day));
        const auto quarter = DateISO::currentQuarter();
        EXPECT_EQ(quarter, (DateISO::Quarter{2026, 2}));
        EXPECT_EQ(DateISO::currentWeekId(quarter.year, quarter.quarter, Clock::now()), QStringLiteral("W13")) << day;
    }
}

TEST_F(DateISOTest, CurrentQuarterFollowsTheMonth)
{
    // Only the month decides: months 1 to 3 give Q1, 4 to 6 Q2 and so on; the 15th keeps every
    // case away from a month edge.
    const std::pair<int, int> monthToQuarter[] = {{1, 1}, {2, 1}, {3, 1}, {4, 2}, {6, 2}, {7, 3}, {9, 3}, {10, 4}, {12, 4}};
    for (auto [month, quarter] : monthToQuarter) {
        Clock::set(at(2026, month, 15));
        EXPECT_EQ(DateISO::currentQuarter(), (DateISO::Quarter{2026, quarter})) << month;
    }
}

TEST_F(DateISOTest, NextMondayIsOneToSevenDaysAhead)
{
    const std::pair<QDate, const char *> cases[] = {
        {QDate(2026, 3, 9), "2026-03-16"},  // Monday: a week later
        {QDate(2026, 3, 15), "2026-03-16"}, // Sunday: the next day
        {QDate(2026, 3, 10), "2026-03-16"}, // Tuesday
        {QDate(2026, 3, 14), "2026-03-16"}, // Saturday
        {QDate(2026, 12, 28), "2027-01-04"},
    };
    for (const auto &[day, expected] : cases) {
        // At 23:59 a Monday still gives the Monday seven days on and a Sunday the next day; the
        // last case crosses into the next year.
        Clock::set(QDateTime(day, QTime(23, 59)));
        EXPECT_EQ(DateISO::nextMonday().toStdString(), expected) << day.toString(Qt::ISODate).toStdString();
    }
}

TEST_F(DateISOTest, AddingDaysCountsCalendarDays)
{
    Clock::set(at(2026, 3, 10));
    // The optional second argument is the starting day; without it today's date from Clock is
    // used, so -1 from the 10th gives the 9th.
    EXPECT_EQ(DateISO::addingDays(1, QStringLiteral("2025-12-31")), QStringLiteral("2026-01-01"));
    EXPECT_EQ(DateISO::addingDays(-1), QStringLiteral("2026-03-09"));
    EXPECT_EQ(DateISO::addingDays(0), QStringLiteral("2026-03-10"));
    // A start that is not a real day, such as text or a 30th of February, is ignored and counting
    // starts from today: the 10th plus 3 gives the 13th.
    EXPECT_EQ(DateISO::addingDays(3, QStringLiteral("not a day")), QStringLiteral("2026-03-13"));
    EXPECT_EQ(DateISO::addingDays(3, QStringLiteral("2026-02-30")), QStringLiteral("2026-03-13"));
    // Counting back 365 days from the last day of 2024 lands on its first day because that year
    // has 366 days.
    EXPECT_EQ(DateISO::addingDays(-365, QStringLiteral("2024-12-31")), QStringLiteral("2024-01-01"));
}

TEST_F(DateISOTest, DaysAcrossDaylightSavingChangesStayWhole)
{
    // In São Paulo daylight saving began at midnight on 4 November 2018 (so that
    // day had no 00:00) and ended on 17 February 2019.
    ASSERT_EQ(qgetenv("TZ"), QByteArray("America/Sao_Paulo"));
    // These steps cross the day whose midnight is missing; each must still land on the next
    // calendar date, with no day lost or repeated.
    EXPECT_EQ(DateISO::addingDays(1, QStringLiteral("2018-11-03")), QStringLiteral("2018-11-04"));
    EXPECT_EQ(DateISO::addingDays(1, QStringLiteral("2018-11-04")), QStringLiteral("2018-11-05"));
    EXPECT_EQ(DateISO::addingDays(1, QStringLiteral("2019-02-16")), QStringLiteral("2019-02-17"));
    EXPECT_EQ(DateISO::addingDays(7, QStringLiteral("2018-10-31")), QStringLiteral("2018-11-07"));

    // startOfDay must give a moment on that date even though 00:00 never occurs there.
    const auto start = DateISO::startOfDay(QStringLiteral("2018-11-04"));
    ASSERT_TRUE(start.has_value());
    EXPECT_EQ(DateISO::toDayString(*start), QStringLiteral("2018-11-04"));

    // Late evening and just after midnight, around the change.
    Clock::set(QDateTime(QDate(2018, 11, 3), QTime(23, 59, 59)));
    EXPECT_EQ(DateISO::today(), QStringLiteral("2018-11-03"));
    // A short step past 23:59:59 reaches the day whose first hour was skipped, and today must
    // follow the calendar date.
    Clock::advance(1000);
    EXPECT_EQ(DateISO::today(), QStringLiteral("2018-11-04"));

    // Week starts computed across the change must still fall on Mondays.
    const auto weeks = DateISO::weeks(2018, 4);
    for (const auto &week : weeks)
        EXPECT_EQ(week.start.date().dayOfWeek(), Qt::Monday) << week.id.toStdString();
}

TEST_F(DateISOTest, DayLabels)
{
    Clock::set(at(2026, 3, 10));
    // An absent day gives no label at all, not an empty string.
    EXPECT_FALSE(DateISO::dayLabel(std::nullopt).has_value());
    EXPECT_EQ(DateISO::dayLabel(QStringLiteral("2026-03-10")), QStringLiteral("Today"));
    EXPECT_EQ(DateISO::dayLabel(QStringLiteral("2026-03-11")), QStringLiteral("Tomorrow"));
    // Days other than today and tomorrow, yesterday included, get a short month-and-day label in
    // the default locale.
    EXPECT_EQ(DateISO::dayLabel(QStringLiteral("2026-03-09")), QStringLiteral("Mar 9"));
    EXPECT_EQ(DateISO::dayLabel(QStringLiteral("2026-12-25")), QStringLiteral("Dec 25"));
    // Text that is not a day string comes back unchanged as its own label.
    EXPECT_EQ(DateISO::dayLabel(QStringLiteral("someday")), QStringLiteral("someday"));

    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const QString german = *DateISO::dayLabel(QStringLiteral("2026-03-09"));
    // Under a German default locale the day comes before the month, so only the leading "9 " is
    // checked.
    EXPECT_TRUE(german.startsWith(QLatin1String("9 "))) << german.toStdString();
}

TEST_F(DateISOTest, AnotherCalendarInTheLocaleChangesNoDayOrQuarter)
{
    // Values are taken under the English locale, then each locale below must give exactly the same
    // days, quarter, weeks and next Monday, so the default locale's calendar never reaches these
    // helpers.
    Clock::set(at(2026, 3, 20, 9));
    const QString day = DateISO::today();
    const auto quarter = DateISO::currentQuarter();
    const auto weeks = dayStrings(DateISO::weeks(2026, 1));
    const QString monday = DateISO::nextMonday();

    for (const QLocale &locale : {QLocale(QLocale::Persian, QLocale::Iran), QLocale(QLocale::Arabic, QLocale::SaudiArabia),
                                  QLocale(QLocale::Thai, QLocale::Thailand), QLocale(QLocale::Hebrew, QLocale::Israel)}) {
        SCOPED_TRACE(locale.name().toStdString());
        QLocale::setDefault(locale);
        EXPECT_EQ(DateISO::today(), day);
        EXPECT_EQ(DateISO::today(), QStringLiteral("2026-03-20"));
        EXPECT_EQ(DateISO::currentQuarter(), quarter);
        EXPECT_EQ(dayStrings(DateISO::weeks(2026, 1)), weeks);
        EXPECT_EQ(DateISO::nextMonday(), monday);
        EXPECT_EQ(DateISO::fromDayString(QStringLiteral("2026-03-20")), QDate(2026, 3, 20));
    }
}

TEST_F(DateISOTest, DayStringsAreReadStrictly)
{
    EXPECT_EQ(DateISO::fromDayString(QStringLiteral("2024-02-29")), QDate(2024, 2, 29));
    // Only the exact zero-padded yyyy-MM-dd form of a real day is accepted: no 29 February outside
    // a leap year, no month 13, no missing padding, no time part and no empty string.
    for (const char *bad : {"2026-02-29", "2026-13-01", "2026-1-5", "20260105", "", "2026-01-05T00:00", "abcd-ef-gh"})
        EXPECT_FALSE(DateISO::fromDayString(QString::fromLatin1(bad)).has_value()) << bad;
    // Years below 1000 are padded to four digits.
    EXPECT_EQ(DateISO::toDayString(QDate(987, 6, 5)), QStringLiteral("0987-06-05"));
}
