#include "KeyResult.h"

std::optional<KeyResult> KeyResult::fromDocument(const QString &id, const docdb::Map &data, const QString &objId,
                                                 const QString &objectiveTitle, const QString &objectiveTeam)
{
    const docdb::Value title = data.value(QStringLiteral("title"));
    if (!title.isString() || title.toString().isEmpty())
        return std::nullopt;
    KeyResult result{id, objId, objectiveTitle, title.toString(), objectiveTeam, std::nullopt};
    if (const docdb::Value team = data.value(QStringLiteral("team")); team.isString())
        result.team = team.toString();
    if (const docdb::Value owner = data.value(QStringLiteral("ownerId")); owner.isString())
        result.ownerId = owner.toString();
    return result;
}
