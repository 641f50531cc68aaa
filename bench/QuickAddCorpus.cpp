/*
 * Builds a repeatable corpus of typed task lines for the parser benchmarks: each line is one task
 * phrase followed by a date phrase and a marker drawn from fixed word lists, in alternating order.
 * A seeded generator picks the entries, so the same count always yields the same lines.
 */
#include "QuickAddCorpus.h"

#include <random>

QStringList quickAddCorpus(int count)
{
    static const char *const tasks[] = {
        "ship the deck", "call the bank", "review plan", "pay rent", "plan Q3", "email the group",
        "water plants", "tidy desk", "buy milk", "update the roadmap for the board",
        "write release notes", "book flights to the offsite", "1:1 with Sam", "fix login bug",
        "draft the hiring plan", "renew passport", "prepare the quarterly check-in", "read RFC",
    };
    static const char *const dates[] = {
        "", "", "today", "tomorrow", "later", "friday", "mon", "next week", "next friday",
        "next sunday", "wednesday week", "in 3 days", "in 2 weeks", "in 1 week", "in -2 days",
        "in two days", "next month", "Friday", "TUESDAY", "thurs",
    };
    static const char *const markers[] = {"", "", "", "#eng", "#Work", "!high", "!m", "!low", "#ops !hi"};
    // The fixed seed keeps every run, and the file handed to the node parser, on identical lines.
    std::mt19937 random(2026);
    // The distribution's bounds are inclusive, hence size minus one: the 18 task phrases give
    // indices 0 to 17.
    auto pick = [&](const auto &list) {
        return QString::fromUtf8(list[std::uniform_int_distribution<size_t>(0, std::size(list) - 1)(random)]);
    };
    QStringList lines;
    lines.reserve(count);
    for (int i = 0; i < count; ++i) {
        QStringList words{pick(tasks)};
        const QString marker = pick(markers);
        // Markers go before or after the date phrase, which ends the line.
        if (i % 2)
            words << marker << pick(dates);
        else
            words << pick(dates) << marker;
        // simplified() collapses the doubled spaces that join leaves around an empty pick and
        // trims both ends.
        lines << words.join(QLatin1Char(' ')).simplified();
    }
    return lines;
}
