#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// Calendar days as "yyyy-MM-dd" strings, quarters and the Monday-based weeks of
// a quarter. Days are Gregorian days in the local time zone, whatever calendar
// or language the member's locale uses; the locale only words labels. "Now"
// always comes from Clock.
namespace DateISO {

struct Quarter
{
    int year = 0;
    int quarter = 0;
    bool operator==(const Quarter &) const = default;
};

struct Week
{
    QString id;
    QDateTime start; // 00:00 local on the week's Monday
    QDateTime end;   // the Sunday after, 23:59:59 local
    bool operator==(const Week &) const = default;
};

// The one day-string format of the program: writing and reading.
QString toDayString(const QDate &day);
QString toDayString(const QDateTime &moment);
std::optional<QDate> fromDayString(const QString &text);
// The local moment at which a readable day string's day begins.
std::optional<QDateTime> startOfDay(const QString &text);

QString today();
Quarter currentQuarter();
// n days after the day, or after today when the day is absent or unreadable.
QString addingDays(int days, const std::optional<QString> &day = std::nullopt);
// "Today", "Tomorrow", the short month and day in the member's locale, or the
// input itself when it is no day string.
std::optional<QString> dayLabel(const std::optional<QString> &day);
// 1 to 7 days ahead: Sunday gives tomorrow, Monday the Monday a week later.
QString nextMonday();
QList<Week> weeks(int year, int quarter);
// The week holding the moment; before the first Monday, the last week.
std::optional<QString> currentWeekId(int year, int quarter, const QDateTime &moment);

} // namespace DateISO
