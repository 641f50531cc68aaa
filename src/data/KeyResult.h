#pragma once

#include "Value.h"

#include <QString>
#include <QTypeInfo>

#include <optional>

// One key result of an objective (objectives/{objId}/keyResults/{id}).
struct KeyResult
{
    QString id;
    QString objId;
    QString objectiveTitle;
    QString title;
    QString team;
    std::optional<QString> ownerId;

    // None without a non-empty text title. The key result's own team, when it
    // has one as text, wins over the objective's.
    static std::optional<KeyResult> fromDocument(const QString &id, const docdb::Map &data, const QString &objId,
                                                 const QString &objectiveTitle, const QString &objectiveTeam);
    bool operator==(const KeyResult &) const = default;
};

// Qt values and optionals of them only, none pointing into the object: lists
// move them in memory as they grow or shift.
Q_DECLARE_TYPEINFO(KeyResult, Q_RELOCATABLE_TYPE);
