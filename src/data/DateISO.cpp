/*
 * Every local-date question goes through todayDate(), which takes Clock::now() into the local
 * zone, so a pinned Clock moves today, tomorrow, quarters and Mondays together. Day strings are
 * built from QDate and parsed back into it at fixed digit positions, independent of locale, while
 * only dayLabel() asks QLocale for wording. weeks() splits a quarter into numbered
 * Monday-to-Sunday spans, which currentWeekId() then searches.
 */
#include "DateISO.h"

#include "Clock.h"

#include <QLocale>

namespace DateISO {

namespace {

QDate todayDate()
{
    return Clock::now().toLocalTime().date();
}

} // namespace

QString toDayString(const QDate &day)
{
    // QDate's fields are Gregorian regardless of the locale.
    return QStringLiteral("%1-%2-%3")
        .arg(day.year(), 4, 10, QLatin1Char('0'))
        .arg(day.month(), 2, 10, QLatin1Char('0'))
        .arg(day.day(), 2, 10, QLatin1Char('0'));
}

QString toDayString(const QDateTime &moment)
{
    return toDayString(moment.toLocalTime().date());
}

std::optional<QDate> fromDayString(const QString &text)
{
    // Only the exact shape of four digits, dash, two digits, dash, two digits passes, so
    // "2024-1-05" or a signed year is refused before any number is parsed.
    if (text.size() != 10 || text.at(4) != QLatin1Char('-') || text.at(7) != QLatin1Char('-'))
        return std::nullopt;
    for (int i : {0, 1, 2, 3, 5, 6, 8, 9}) {
        const QChar c = text.at(i);
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    }
    const QDate day(text.left(4).toInt(), text.mid(5, 2).toInt(), text.mid(8, 2).toInt());
    // QDate refuses impossible days, so "2023-02-30" reads as absent.
    if (!day.isValid())
        return std::nullopt;
    return day;
}

std::optional<QDateTime> startOfDay(const QString &text)
{
    const auto day = fromDayString(text);
    if (!day)
        return std::nullopt;
    return day->startOfDay();
}

QString today()
{
    return toDayString(todayDate());
}

Quarter currentQuarter()
{
    const QDate day = todayDate();
    // Months 1 to 3 give quarter 1 and months 4 to 6 give quarter 2; August, month 8, gives
    // (8-1)/3+1 = 3.
    return Quarter{day.year(), (day.month() - 1) / 3 + 1};
}

QString addingDays(int days, const std::optional<QString> &day)
{
    std::optional<QDate> base;
    if (day)
        base = fromDayString(*day);
    // An unreadable day string falls back to today, just as an absent one does.
    return toDayString(base.value_or(todayDate()).addDays(days));
}

std::optional<QString> dayLabel(const std::optional<QString> &day)
{
    if (!day)
        return std::nullopt;
    if (*day == today())
        return QStringLiteral("Today");
    if (*day == addingDays(1))
        return QStringLiteral("Tomorrow");
    const auto date = fromDayString(*day);
    if (!date)
        return *day;
    // The locale decides whether the day number comes before the month name.
    const QLocale locale;
    const QString month = locale.monthName(date->month(), QLocale::ShortFormat);
    const QString number = locale.toString(date->day());
    const QString shortFormat = locale.dateFormat(QLocale::ShortFormat);
    const bool dayFirst = shortFormat.indexOf(QLatin1Char('d')) < shortFormat.indexOf(QLatin1Char('M'));
    return dayFirst ? number + QLatin1Char(' ') + month : month + QLatin1Char(' ') + number;
}

QString nextMonday()
{
    const QDate day = todayDate();
    // Qt numbers Monday 1 ... Sunday 7.
    const int ahead = 8 - day.dayOfWeek();
    return toDayString(day.addDays(ahead));
}

QList<Week> weeks(int year, int quarter)
{
    // A quarter outside 1 to 4 names an invalid first month and so yields no weeks.
    const QDate first(year, 3 * quarter - 2, 1);
    if (!first.isValid())
        return {};
    const QDate end = quarter >= 4 ? QDate(year + 1, 1, 1) : QDate(year, 3 * quarter + 1, 1);
    // Days to the first Monday on or after the 1st: a Wednesday (3) gives (8-3)%7 = 5, and a
    // Monday gives 0. Only Mondays inside the quarter start weeks, and the last week may end in
    // the next quarter.
    QDate monday = first.addDays((8 - first.dayOfWeek()) % 7);
    QList<Week> result;
    for (int number = 1; monday < end; ++number, monday = monday.addDays(7)) {
        const QDateTime start = monday.startOfDay();
        // Calendar time: six days later, at 23:59:59 local.
        const QDateTime last(monday.addDays(6), QTime(23, 59, 59));
        result.append(Week{QStringLiteral("W%1").arg(number), start, last});
    }
    return result;
}

std::optional<QString> currentWeekId(int year, int quarter, const QDateTime &moment)
{
    const QList<Week> list = weeks(year, quarter);
    if (list.isEmpty())
        return std::nullopt;
    for (const Week &week : list) {
        if (week.start <= moment && moment <= week.end)
            return week.id;
    }
    // A moment after the last week's Sunday also falls through to the last week's id.
    return list.last().id;
}

} // namespace DateISO
