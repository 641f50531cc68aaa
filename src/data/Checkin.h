#pragma once

#include "Value.h"

#include <QString>
#include <QTypeInfo>
#include <QStringList>

#include <optional>

// One member's weekly rating of a key result (a document of "checkins").
struct Checkin
{
    QString krId;
    QString confidence;
    QString note;
    std::optional<QString> authorId;

    // "green", "amber", "red": on track, at risk, off track.
    static const QStringList &confidences();

    // None without a text krId or with a confidence outside the list.
    static std::optional<Checkin> fromDocument(const docdb::Map &data);

    // The document id: org, team, "{year}q{quarter}", week and key result,
    // joined by "__" as they are (an empty team leaves "____").
    static QString documentId(const QString &orgId, const QString &team, int year, int quarter,
                              const QString &weekId, const QString &krId);
    // The document id without its last separator and key-result id.
    static QString teamWeekKey(const QString &orgId, const QString &team, int year, int quarter,
                               const QString &weekId);
    static QString krQuarterKey(const QString &orgId, const QString &krId, int year, int quarter);

    bool operator==(const Checkin &) const = default;
};

// Qt values and optionals of them only, none pointing into the object: lists
// move them in memory as they grow or shift.
Q_DECLARE_TYPEINFO(Checkin, Q_RELOCATABLE_TYPE);
