#pragma once

#include "Value.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QTypeInfo>
#include <QStringList>
#include <QUrl>

#include <optional>

// One open message of orgs/{orgId}/agentMessages, addressed to the member.
class AgentMessage
{
public:
    struct Link
    {
        QString label;
        QUrl url;
        bool operator==(const Link &) const = default;
    };

    struct Reply
    {
        QString text;
        qint64 at = 0;
        bool operator==(const Reply &) const = default;
    };

    // A task the agent proposes.
    struct Proposal
    {
        QString id; // the entry's text "id", else its text
        QString text;
        QString description;
        std::optional<QString> dueDate;
        QStringList tags;
        std::optional<QString> priority;
        std::optional<QString> effort;
        bool today = false;
        std::optional<QString> addedTaskId;
        // The entry names its id; without one, `id` is the text.
        bool hasOwnId = false;

        // None when the entry has no non-empty "text".
        static std::optional<Proposal> fromEntry(const docdb::Map &entry);
        bool operator==(const Proposal &) const = default;
    };

    QString id;
    QString from;
    QString kind;
    QString title;
    QString body;
    std::optional<Link> link;
    std::optional<QString> taskId;
    std::optional<Reply> reply;
    std::optional<qint64> createdAtMillis;
    QList<Proposal> tasks;
    // "tasks" exactly as stored, so the list can be written back whole.
    QList<docdb::Map> tasksRaw;

    // None when the document is not an open message.
    static std::optional<AgentMessage> fromDocument(const QString &id, const docdb::Map &data);
    // A link target the program opens: an absolute http or https URL with a host.
    static std::optional<QUrl> linkUrl(const QString &text);

    // The proposals not yet made into tasks.
    QList<Proposal> pendingProposals() const;
    // "just now", "5m ago", "3h ago", "2d ago"; none without a creation time.
    std::optional<QString> ageText(const QDateTime &now) const;

    // Every field but tasksRaw.
    bool operator==(const AgentMessage &other) const;
};

// Qt values and optionals of them only, none pointing into the object: lists
// move them in memory as they grow or shift.
Q_DECLARE_TYPEINFO(AgentMessage::Link, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(AgentMessage::Reply, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(AgentMessage::Proposal, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(AgentMessage, Q_RELOCATABLE_TYPE);
