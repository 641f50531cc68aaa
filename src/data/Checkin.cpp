#include "Checkin.h"

const QStringList &Checkin::confidences()
{
    static const QStringList values{QStringLiteral("green"), QStringLiteral("amber"), QStringLiteral("red")};
    return values;
}

std::optional<Checkin> Checkin::fromDocument(const docdb::Map &data)
{
    const docdb::Value krId = data.value(QStringLiteral("krId"));
    const docdb::Value confidence = data.value(QStringLiteral("confidence"));
    if (!krId.isString() || !confidence.isString() || !confidences().contains(confidence.toString()))
        return std::nullopt;
    Checkin checkin{krId.toString(), confidence.toString(), QString(), std::nullopt};
    if (const docdb::Value note = data.value(QStringLiteral("note")); note.isString())
        checkin.note = note.toString();
    if (const docdb::Value author = data.value(QStringLiteral("authorId")); author.isString())
        checkin.authorId = author.toString();
    return checkin;
}

QString Checkin::teamWeekKey(const QString &orgId, const QString &team, int year, int quarter, const QString &weekId)
{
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
