#pragma once

#include "Value.h"

#include <QString>

#include <optional>

// The member's stand-up draft of one day in one org (a document of "vumiDrafts").
struct MirvonDraft
{
    QString kind = QStringLiteral("standup");
    QString forDate;
    QString markdown;

    // "{orgId}__{uid}__standup__{day}".
    static QString documentId(const QString &orgId, const QString &uid, const QString &day);
    // None unless "markdown" is text (empty text included).
    static std::optional<MirvonDraft> fromDocument(const docdb::Map &data, const QString &day);

    bool operator==(const MirvonDraft &) const = default;
};
