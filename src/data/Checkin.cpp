/*
 * Checks checkin documents against a fixed confidence list and builds the "__"-joined keys that
 * name them and their groups.
 */
#include "Checkin.h"

#include "DocumentFields.h"

const QStringList &Checkin::confidences()
{
    static const QStringList values{QStringLiteral("green"), QStringLiteral("amber"), QStringLiteral("red")};
    return values;
}

std::optional<Checkin> Checkin::fromDocument(const docdb::Map &data)
{
    const auto krId = DocumentFields::textOf(data, "krId");
    const auto confidence = DocumentFields::textOf(data, "confidence");
    // The confidence must match exactly, so "Green" rejects the document; a missing note becomes
    // empty, and a missing authorId stays absent.
    if (!krId || !confidence || !confidences().contains(*confidence))
        return std::nullopt;
    return Checkin{*krId, *confidence, DocumentFields::textOf(data, "note").value_or(QString()),
                   DocumentFields::textOf(data, "authorId")};
}

QString Checkin::teamWeekKey(const QString &orgId, const QString &team, int year, int quarter, const QString &weekId)
{
    // For org o1, team t, 2024 quarter 2 and week W3 this gives "o1__t__2024q2__W3"; documentId()
    // appends "__" and the key-result id.
    return QStringList{orgId, team, QStringLiteral("%1q%2").arg(year).arg(quarter), weekId}.join(QStringLiteral("__"));
}

QString Checkin::documentId(const QString &orgId, const QString &team, int year, int quarter, const QString &weekId,
                            const QString &krId)
{
    return teamWeekKey(orgId, team, year, quarter, weekId) + QStringLiteral("__") + krId;
}

QString Checkin::krQuarterKey(const QString &orgId, const QString &krId, int year, int quarter)
{
    return QStringList{orgId, krId, QStringLiteral("%1q%2").arg(year).arg(quarter)}.join(QStringLiteral("__"));
}
