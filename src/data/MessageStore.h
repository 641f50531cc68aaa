#pragma once

#include "AgentMessage.h"
#include "Value.h"

#include <QCoro/QCoroTask>

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>

namespace docdb {
class CollectionReference;
struct QuerySnapshot;
template<typename T>
class Result;
} // namespace docdb

// The open agent messages addressed to the member in one org, kept live and
// newest first; announces each message that arrives while the program runs,
// and writes the member's answers.
class MessageStore : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QList<AgentMessage> messages READ messages NOTIFY messagesChanged)
    Q_PROPERTY(QSet<QString> busyIds READ busyIds NOTIFY busyIdsChanged)
    Q_PROPERTY(std::optional<QString> lastError READ lastError NOTIFY lastErrorChanged)

public:
    explicit MessageStore(QObject *parent = nullptr);
    ~MessageStore() override;

    const QList<AgentMessage> &messages() const { return m_messages; }
    // The messages with a write in flight. Each message counts its own
    // writes, so the end of one message's write leaves another's busy.
    QSet<QString> busyIds() const;
    bool isBusy(const QString &messageId) const { return m_writesInFlight.contains(messageId); }
    const std::optional<QString> &lastError() const { return m_lastError; }
    const std::optional<QString> &orgId() const { return m_orgId; }
    bool primed() const { return m_primed; }
    bool isListening() const;

    // Drops the old query and listens to the member's open messages of the org.
    void start(const QString &orgId, const QString &uid);
    // Sign-out: removes the listener and empties the list; the org, the
    // writes in flight and lastError stay until the next start.
    void detach();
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
    void lastErrorChanged();

private:
    std::optional<docdb::Result<docdb::CollectionReference>> collection() const;
    void setMessages(QList<AgentMessage> messages);
    void beginWrite(const QString &messageId);
    void endWrite(const QString &messageId);
    void setLastError(const QString &description);

    QList<AgentMessage> m_messages;
    QHash<QString, int> m_writesInFlight;
    std::optional<QString> m_lastError;
    struct Listener;
    std::unique_ptr<Listener> m_listener;
    std::optional<QString> m_orgId;
    bool m_primed = false;
};
