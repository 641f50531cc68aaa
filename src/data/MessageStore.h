#pragma once

#include "AgentMessage.h"
#include "Value.h"

#include <QCoro/QCoroTask>

#include <QList>
#include <QObject>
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
    Q_PROPERTY(std::optional<QString> busyId READ busyId NOTIFY busyIdChanged)
    Q_PROPERTY(std::optional<QString> lastError READ lastError NOTIFY lastErrorChanged)

public:
    explicit MessageStore(QObject *parent = nullptr);
    ~MessageStore() override;

    const QList<AgentMessage> &messages() const { return m_messages; }
    // The message whose write was started last, until a write in flight ends.
    const std::optional<QString> &busyId() const { return m_busyId; }
    const std::optional<QString> &lastError() const { return m_lastError; }
    const std::optional<QString> &orgId() const { return m_orgId; }
    bool primed() const { return m_primed; }
    bool isListening() const;

    // Drops the old query and listens to the member's open messages of the org.
    void start(const QString &orgId, const QString &uid);
    // Sign-out: removes the listener and empties the list; the org, busyId
    // and lastError stay until the next start.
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
    // proposal's entry: its text "id" is the proposal id, or, without a text
    // "id", the proposal read from it has that id.
    static docdb::Map markProposalAdded(const docdb::Map &entry, const QString &proposalId, const QString &taskId);

Q_SIGNALS:
    void messagesChanged();
    void busyIdChanged();
    void lastErrorChanged();

private:
    std::optional<docdb::Result<docdb::CollectionReference>> collection() const;
    void setMessages(QList<AgentMessage> messages);
    void setBusyId(const std::optional<QString> &id);
    void setLastError(const QString &description);

    QList<AgentMessage> m_messages;
    std::optional<QString> m_busyId;
    std::optional<QString> m_lastError;
    struct Listener;
    std::unique_ptr<Listener> m_listener;
    std::optional<QString> m_orgId;
    bool m_primed = false;
};
