/*
 * Builds the document id of a member's stand-up draft and turns a stored document's "markdown"
 * text into a draft for the given day.
 */
#include "MirvonDraft.h"

#include "DocumentFields.h"

#include <QStringList>

QString MirvonDraft::documentId(const QString &orgId, const QString &uid, const QString &day)
{
    return QStringList{orgId, uid, QStringLiteral("standup"), day}.join(QStringLiteral("__"));
}

std::optional<MirvonDraft> MirvonDraft::fromDocument(const docdb::Map &data, const QString &day)
{
    const auto markdown = DocumentFields::textOf(data, "markdown");
    if (!markdown)
        return std::nullopt;
    return MirvonDraft{QStringLiteral("standup"), day, *markdown};
}
