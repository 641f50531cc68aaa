#pragma once

#include <QColor>
#include <QList>
#include <QString>

#include <optional>

// The three ratings of a check-in, in their order on screen.
struct Confidence
{
    QString value; // "green", "amber", "red"
    QString label; // "On track", "At risk", "Off track"
    QColor color;

    static const QList<Confidence> &all();
    static std::optional<Confidence> of(const QString &value);
};
