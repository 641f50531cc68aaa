#pragma once

#include "AgentMessage.h"
#include "LiveStore.h"
#include "SampleDocuments.h"
#include "Value.h"

#include <QCoro/QCoroTask>

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <optional>

namespace docdb {
struct QuerySnapshot;
} // namespace docdb

// The open agent messages addressed to the member in one org, kept live and
// newest first; announces each message that arrives while the program runs,
// and writes the member's answers.
class MessageStore : public LiveStore
{
    Q_OBJECT
    Q_PROPERTY(QList<AgentMessage> messages READ messages NOTIFY messagesChanged)
    Q_PROPERTY(QSet<QString> busyIds READ busyIds NOTIFY busyIdsChanged)

public:
    explicit MessageStore(QObject *parent = nullptr);

    const QList<AgentMessage> &messages() const { return m_messages; }
    // The messages with a write in flight. Each message counts its own
    // writes, so the end of one message's write leaves another's busy.
    QSet<QString> busyIds() const;
    bool isBusy(const QString &messageId) const { return m_writesInFlight.contains(messageId); }

    // Drops the old query and listens to the member's open messages of the org.
    void start(const QString &orgId, const QString &uid);
    // Sign-out: removes the listener and empties the list; the org, the
    // writes in flight and lastError stay until the next start.
    void detach();
    // Shows the sample message; until the next start or detach every write
    // changes it in memory instead of the database.
    void loadMock();

    // The listener's handler.
    void applySnapshot(const docdb::Result<docdb::QuerySnapshot> &delivery);

    // Writes the fields (with "updatedAt" the server's time) into the
    // message's document. Failures go to lastError.
    QCoro::Task<void> update(AgentMessage message, docdb::Map fields);
    // "done" or "dismissed", with the resolution time.
    QCoro::Task<void> resolve(AgentMessage message, QString status);
    // Stores the trimmed reply; an empty one writes nothing.
    QCoro::Task<void> reply(AgentMessage message, QString text);

    // The raw proposal entry, marked as made into the task when it is the
    // proposal's entry: both have the same text "id", or neither has one and
    // their texts are the same. So an entry without an id never marks the
    // entry of a proposal whose id happens to be its text, nor the reverse.
    static docdb::Map markProposalAdded(const docdb::Map &entry, const AgentMessage::Proposal &proposal,
                                        const QString &taskId);

Q_SIGNALS:
    void messagesChanged();
    void busyIdsChanged();

private:
    std::optional<docdb::Result<docdb::CollectionReference>> collection() const;
    void setMessages(QList<AgentMessage> messages);
    static QList<AgentMessage> newestFirst(QList<AgentMessage> messages);
    void showSample();
    void beginWrite(const QString &messageId);
    void endWrite(const QString &messageId);

    QList<AgentMessage> m_messages;
    QHash<QString, int> m_writesInFlight;
    std::optional<SampleDocuments> m_sample;
    Listener m_listener;
    // Set by the first delivery after a start: later additions are arrivals.
    bool m_primed = false;
};
