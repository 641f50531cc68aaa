/*
 * Holds the three check-in ratings in one static list, built on first use with translated labels
 * and fixed colours, and looks a rating up by its stored value.
 */
#include "Confidence.h"

#include "Theme.h"

#include <QCoreApplication>

const QList<Confidence> &Confidence::all()
{
    static const QList<Confidence> levels = {
        {QStringLiteral("green"), QCoreApplication::translate("Confidence", "On track"), Theme::hslColor(152, 60, 40)},
        {QStringLiteral("amber"), QCoreApplication::translate("Confidence", "At risk"), Theme::hslColor(38, 92, 45)},
        {QStringLiteral("red"), QCoreApplication::translate("Confidence", "Off track"), Theme::hslColor(0, 72, 51)},
    };
    return levels;
}

std::optional<Confidence> Confidence::of(const QString &value)
{
    for (const Confidence &level : all()) {
        if (level.value == value)
            return level;
    }
    // A value that matches no level gives nullopt rather than falling back to a default rating.
    return std::nullopt;
}
