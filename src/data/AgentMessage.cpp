/*
 * Turns a raw agentMessages document map into an AgentMessage, reading each field through
 * DocumentFields so that a missing or mistyped field becomes a default or an absent value instead
 * of an error. Only the status check can reject a whole document; link, reply, creation time and
 * task list are each dropped on their own when malformed. Proposals are parsed from the raw task
 * maps kept in tasksRaw, and pendingProposals() and ageText() work on the parsed result.
 */
#include "AgentMessage.h"

#include "DocumentFields.h"

#include <cmath>

using docdb::Map;
using docdb::Value;
using DocumentFields::field;
using DocumentFields::integerOf;
using DocumentFields::textOf;

std::optional<QUrl> AgentMessage::linkUrl(const QString &text)
{
    // StrictMode refuses text that tolerant parsing would repair, so such a link is dropped
    // instead of being rewritten.
    const QUrl url(text, QUrl::StrictMode);
    // A relative or host-less URL, such as "mailto:x" or "/path", is refused before the scheme is
    // looked at.
    if (!url.isValid() || url.isRelative() || url.host().isEmpty())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return std::nullopt;
    return url;
}

std::optional<AgentMessage::Proposal> AgentMessage::Proposal::fromEntry(const Map &entry)
{
    const auto text = textOf(entry, "text");
    if (!text || text->isEmpty())
        return std::nullopt;
    Proposal proposal;
    proposal.text = *text;
    const auto ownId = textOf(entry, "id");
    // Without an "id", the text serves as the id, so two such proposals with the same text share
    // one id; hasOwnId records which case applies.
    proposal.id = ownId.value_or(*text);
    proposal.hasOwnId = ownId.has_value();
    proposal.description = textOf(entry, "description").value_or(QString());
    proposal.dueDate = textOf(entry, "dueDate");
    proposal.tags = DocumentFields::textListOf(entry, "tags").value_or(QStringList());
    proposal.priority = textOf(entry, "priority");
    proposal.effort = textOf(entry, "effort");
    // A "today" that is not a boolean leaves the default false.
    if (const Value *today = field(entry, "today"); today && today->isBool())
        proposal.today = today->toBool();
    proposal.addedTaskId = textOf(entry, "addedTaskId");
    return proposal;
}

std::optional<AgentMessage> AgentMessage::fromDocument(const QString &id, const Map &data)
{
    // A missing status counts as open; any present value other than the string "open" rejects the
    // document.
    if (const Value *status = field(data, "status");
        status && !(status->isString() && status->toString() == QLatin1String("open")))
        return std::nullopt;

    AgentMessage message;
    message.id = id;
    const auto from = textOf(data, "from");
    // An empty "from" is treated like a missing one.
    message.from = from && !from->isEmpty() ? *from : QStringLiteral("agent");
    message.kind = textOf(data, "kind").value_or(QStringLiteral("update"));
    message.title = textOf(data, "title").value_or(QString());
    message.body = textOf(data, "body").value_or(QString());
    message.taskId = textOf(data, "taskId");

    if (const Value *link = field(data, "link"); link && link->isMap()) {
        if (const auto text = textOf(*link->mapIf(), "url")) {
            if (const auto url = linkUrl(*text))
                message.link = Link{textOf(*link->mapIf(), "label").value_or(url->toString()), *url};
        }
    }

    if (const Value *reply = field(data, "reply"); reply && reply->isMap()) {
        const auto text = textOf(*reply->mapIf(), "text");
        if (text && !text->isEmpty())
            message.reply = Reply{*text, integerOf(*reply->mapIf(), "at").value_or(0)};
    }

    // Only a timestamp value counts; a number or a string leaves the creation time absent, and
    // ageText() then gives none.
    if (const Value *created = field(data, "createdAt"); created && created->isTimestamp()) {
        message.createdAtMillis = created->toTimestamp().millis();
    }

    if (const Value *tasks = field(data, "tasks"); tasks && tasks->isArray()) {
        QList<Map> entries;
        // One element that is not a map leaves both tasksRaw and tasks empty, instead of keeping
        // part of the list.
        bool allMaps = true;
        for (const Value &entry : *tasks->arrayIf()) {
            if (!entry.isMap()) {
                allMaps = false;
                break;
            }
            entries.append(*entry.mapIf());
        }
        if (allMaps)
            message.tasksRaw = entries;
    }
    // Proposals come from tasksRaw, so an entry without text stays in tasksRaw but not in tasks,
    // and the positions in the two lists can differ.
    for (const Map &entry : std::as_const(message.tasksRaw)) {
        if (auto proposal = Proposal::fromEntry(entry))
            message.tasks.append(*proposal);
    }
    return message;
}

QList<AgentMessage::Proposal> AgentMessage::pendingProposals() const
{
    QList<Proposal> pending;
    for (const Proposal &proposal : tasks) {
        if (!proposal.addedTaskId)
            pending.append(proposal);
    }
    return pending;
}

std::optional<QString> AgentMessage::ageText(const QDateTime &now) const
{
    if (!createdAtMillis)
        return std::nullopt;
    const double nowMillis = double(now.toMSecsSinceEpoch());
    // Whole minutes elapsed, cut toward zero; a creation time in the future gives a negative count
    // and so "just now".
    const double minutes = std::trunc((nowMillis - double(*createdAtMillis)) / 60000.0);
    if (minutes <= 0)
        return QStringLiteral("just now");
    if (minutes <= 59)
        return QStringLiteral("%1m ago").arg(qint64(minutes));
    // Hours and days round to the nearest: 89 minutes gives 1.48, so "1h ago", and 90 gives "2h
    // ago"; 1410 minutes gives 23.5, which rounds to 24, so the day branch answers "1d ago".
    const double hours = std::round(minutes / 60.0);
    if (hours <= 23)
        return QStringLiteral("%1h ago").arg(qint64(hours));
    return QStringLiteral("%1d ago").arg(qint64(std::round(hours / 24.0)));
}

bool AgentMessage::operator==(const AgentMessage &other) const
{
    // tasksRaw is left out, so messages whose stored task maps differ only in keys a Proposal does
    // not read compare equal.
    return id == other.id && from == other.from && kind == other.kind && title == other.title && body == other.body
        && link == other.link && taskId == other.taskId && reply == other.reply
        && createdAtMillis == other.createdAtMillis && tasks == other.tasks;
}
