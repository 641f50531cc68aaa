/*
 * Builds a key result from a document map. The parent objective's id, title and team come from the
 * caller, and the objective's team fills in when the document's own team is absent.
 */
#include "KeyResult.h"

#include "DocumentFields.h"

std::optional<KeyResult> KeyResult::fromDocument(const QString &id, const docdb::Map &data, const QString &objId,
                                                 const QString &objectiveTitle, const QString &objectiveTeam)
{
    const auto title = DocumentFields::textOf(data, "title");
    if (!title || title->isEmpty())
        return std::nullopt;
    return KeyResult{id,
                     objId,
                     objectiveTitle,
                     *title,
                     DocumentFields::textOf(data, "team").value_or(objectiveTeam),
                     DocumentFields::textOf(data, "ownerId")};
}
