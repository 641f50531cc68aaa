/*
 * Keeps a live, newest-first list of the member's open agent messages in one org, and writes the
 * member's changes back. start attaches a snapshot listener whose deliveries go through
 * applySnapshot. The first delivery only fills the list; later added documents are also handed to
 * the Notifier. Writes go through update, which counts them per message in m_writesInFlight for
 * busyIds. After loadMock, update edits the in-memory sample instead.
 */
#include "MessageStore.h"

#include "Clock.h"
#include "DateISO.h"
#include "DocDb.h"
#include "Notifier.h"

#include <QPointer>

#include <algorithm>
#include <limits>

using docdb::Array;
using docdb::Map;
using docdb::Value;

MessageStore::MessageStore(QObject *parent) : LiveStore(parent) {}

std::optional<docdb::Result<docdb::CollectionReference>> MessageStore::collection() const
{
    return orgCollection(QStringLiteral("agentMessages"));
}

void MessageStore::start(const QString &orgId, const QString &uid)
{
    // Stops the old query and empties the list first, so the previous org's messages never show
    // under the new one. m_primed is cleared so the new query's first delivery is not announced as
    // arrivals.
    detach();
    m_orgId = orgId;
    m_uid = uid;
    m_primed = false;
    const auto messages = collection();
    // m_orgId was just set, so collection() holds a value here. An invalid org id is recorded in
    // lastError, and no listener starts.
    if (failed(*messages))
        return;
    m_listener.listen(messages->value()
                          .whereEqualTo(QStringLiteral("toUserId"), uid)
                          .whereEqualTo(QStringLiteral("status"), QStringLiteral("open"))
                          .addSnapshotListener(this, [this](const docdb::Result<docdb::QuerySnapshot> &delivery) {
                              applySnapshot(delivery);
                          }));
}

void MessageStore::detach()
{
    m_listener.remove();
    // Dropping the sample sends later writes to the database again.
    m_sample.reset();
    setMessages({});
}

void MessageStore::applySnapshot(const docdb::Result<docdb::QuerySnapshot> &delivery)
{
    // A failed delivery keeps the current list and leaves m_primed as it was, so the next good
    // delivery is still treated as the first.
    if (failed(delivery))
        return;
    const docdb::QuerySnapshot &snapshot = delivery.value();
    QList<AgentMessage> messages;
    for (const docdb::DocumentSnapshot &document : snapshot.documents) {
        if (auto message = AgentMessage::fromDocument(document.id, document.data))
            messages.append(std::move(*message));
    }
    setMessages(newestFirst(std::move(messages)));

    if (m_primed) {
        // Only Added changes are announced, and a document that does not parse is not announced.
        for (const docdb::DocumentChange &change : snapshot.changes) {
            if (change.type != docdb::DocumentChange::Type::Added)
                continue;
            const auto message = AgentMessage::fromDocument(change.document.id, change.document.data);
            if (message && Notifier::shared())
                Notifier::shared()->notify(*message);
        }
    }
    m_primed = true;
}

QList<AgentMessage> MessageStore::newestFirst(QList<AgentMessage> messages)
{
    // Messages without a creation time first, then the newest.
    static constexpr qint64 noTime = std::numeric_limits<qint64>::max();
    // With times 5, none and 9, the order is none, 9, 5. Equal times keep their delivery order
    // because the sort is stable.
    std::stable_sort(messages.begin(), messages.end(), [](const AgentMessage &a, const AgentMessage &b) {
        return a.createdAtMillis.value_or(noTime) > b.createdAtMillis.value_or(noTime);
    });
    return messages;
}

void MessageStore::showSample()
{
    // The open ones, as the listener's query gives them.
    QList<AgentMessage> messages;
    // m_sample must hold a value; it is called only after emplace or a sample update.
    for (const auto &[id, data] : m_sample->documents()) {
        if (data.value(QStringLiteral("status")) != Value(QStringLiteral("open")))
            continue;
        if (auto message = AgentMessage::fromDocument(id, data))
            messages.append(std::move(*message));
    }
    setMessages(newestFirst(std::move(messages)));
}

QCoro::Task<void> MessageStore::update(AgentMessage message, Map fields)
{
    const auto messages = collection();
    // With no org and no sample there is nowhere to write, so nothing happens.
    if (!messages && !m_sample)
        co_return;
    fields.insert(QStringLiteral("updatedAt"), docdb::ServerTimestamp{});
    // The sample wins even while attached to an org. The list is rebuilt only when the sample's
    // update returns true.
    if (m_sample) {
        if (m_sample->update(message.id, fields))
            showSample();
        co_return;
    }
    if (failed(*messages))
        co_return;
    const auto document = messages->value().document(message.id);
    if (failed(document))
        co_return;
    // The message counts as busy only around the database write. endWrite is skipped when the
    // store is destroyed during the await.
    beginWrite(message.id);
    QPointer<MessageStore> self(this);
    const docdb::Status status = co_await document.value().update(fields);
    if (!self)
        co_return;
    // status holds a value only on failure. The error is recorded, but the busy count is still
    // released.
    if (status)
        setLastError(status->description);
    endWrite(message.id);
}

QCoro::Task<void> MessageStore::resolve(AgentMessage message, QString status)
{
    // Braced temporaries inside co_await trip g++ 12: build the map first.
    Map fields;
    fields.insert(QStringLiteral("status"), status);
    fields.insert(QStringLiteral("resolvedAt"), docdb::ServerTimestamp{});
    co_await update(std::move(message), std::move(fields));
}

QCoro::Task<void> MessageStore::reply(AgentMessage message, QString text)
{
    const QString trimmed = text.trimmed();
    // Whitespace-only text counts as empty.
    if (trimmed.isEmpty())
        co_return;
    Map reply;
    reply.insert(QStringLiteral("text"), trimmed);
    // The reply's time is the client's clock in milliseconds, while updatedAt is the server's
    // time.
    reply.insert(QStringLiteral("at"), Clock::nowMillis());
    Map fields;
    fields.insert(QStringLiteral("reply"), reply);
    co_await update(std::move(message), std::move(fields));
}

Map MessageStore::markProposalAdded(const Map &entry, const AgentMessage::Proposal &proposal, const QString &taskId)
{
    const Value id = entry.value(QStringLiteral("id"));
    bool matches = proposal.hasOwnId && id.isString() && id.toString() == proposal.id;
    // A proposal without an id of its own goes by its text; mark its entry too,
    // or it would stay pending and could be added again.
    if (!proposal.hasOwnId && !id.isString()) {
        const auto own = AgentMessage::Proposal::fromEntry(entry);
        matches = own && own->text == proposal.text;
    }
    if (!matches)
        return entry;
    Map marked = entry;
    marked.insert(QStringLiteral("addedTaskId"), taskId);
    marked.insert(QStringLiteral("addedAt"), Clock::nowMillis());
    return marked;
}

void MessageStore::loadMock()
{
    // 1,500,000 ms, that is 25 minutes, before now, turned into whole seconds for the Timestamp.
    const qint64 created = (Clock::nowMillis() - 1500000) / 1000;
    const Map data{
        {QStringLiteral("from"), QStringLiteral("brain")},
        {QStringLiteral("kind"), QStringLiteral("question")},
        {QStringLiteral("status"), QStringLiteral("open")},
        {QStringLiteral("title"), QStringLiteral("Two things from last night's sweep")},
        {QStringLiteral("body"),
         QStringLiteral("The win-back list is 3 days late and nobody owns the trial scoring. Want these on today?")},
        {QStringLiteral("createdAt"), docdb::Timestamp{created, 0}},
        {QStringLiteral("tasks"),
         Array{Map{{QStringLiteral("id"), QStringLiteral("t1")},
                   {QStringLiteral("text"), QStringLiteral("Own the trial scoring for this week")},
                   {QStringLiteral("tags"), Array{QStringLiteral("growth")}},
                   {QStringLiteral("today"), true}},
               Map{{QStringLiteral("id"), QStringLiteral("t2")},
                   {QStringLiteral("text"), QStringLiteral("Reply to Sam about the win-back copy")},
                   {QStringLiteral("dueDate"), DateISO::addingDays(1)},
                   {QStringLiteral("addedTaskId"), QStringLiteral("a9")}}}},
    };
    m_sample.emplace();
    m_sample->put(QStringLiteral("m1"), data);
    showSample();
}

void MessageStore::setMessages(QList<AgentMessage> messages)
{
    m_messages = std::move(messages);
    Q_EMIT messagesChanged();
}

QSet<QString> MessageStore::busyIds() const
{
    QSet<QString> ids;
    for (auto it = m_writesInFlight.cbegin(); it != m_writesInFlight.cend(); ++it)
        ids.insert(it.key());
    return ids;
}

void MessageStore::beginWrite(const QString &messageId)
{
    // operator[] inserts 0 first, so a message's first write counts 1 and overlapping writes count
    // up.
    ++m_writesInFlight[messageId];
    Q_EMIT busyIdsChanged();
}

void MessageStore::endWrite(const QString &messageId)
{
    auto it = m_writesInFlight.find(messageId);
    // The entry is erased when the count reaches zero. An endWrite with no matching beginWrite
    // changes no count but still emits.
    if (it != m_writesInFlight.end() && --*it <= 0)
        m_writesInFlight.erase(it);
    Q_EMIT busyIdsChanged();
}
