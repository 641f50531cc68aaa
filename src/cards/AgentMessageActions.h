#pragma once

#include "AgentMessage.h"
#include "Value.h"

#include <QCoro/QCoroTask>

#include <QObject>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>

class MessageStore;
class TaskStore;

// What the member does with an agent message, through the stores: add one
// proposed task or all of them, mark the message done, dismiss it, reply.
// One set of actions exists per message store (and task store), shared by
// every list that shows its messages, so the popover and the main window
// see the same proposals in flight.
//
// Each action runs to its end even when the list or card that started it is
// gone, and even when this object is: the actions hold the stores through
// guarded pointers and the message as a value, never a widget.
//
// Beyond the plain sequence of store calls:
// - a proposal being made into a task is claimed until its handler ends, so
//   a double click (or "Add all" over a row's own add) makes one task; one
//   made into a task stays claimed until the store's message shows it
//   added, so an add after the run but before the mark arrives makes none;
// - the "tasks" writes of one message run one after another, each starting
//   from the message as the store holds it then, which the database's
//   latency compensation has brought up to date with the previous write; so
//   two adds in quick succession keep both marks;
// - a due date that is not a "yyyy-MM-dd" day reaches the task as none.
class AgentMessageActions : public QObject
{
    Q_OBJECT

public:
    // The shared actions of the two stores, made on first use as a child of
    // the message store.
    static AgentMessageActions *of(MessageStore *inbox, TaskStore *tasks);
    ~AgentMessageActions() override;

    MessageStore *inbox() const;
    TaskStore *tasks() const;

    // The proposals of the message being made into tasks now, or made into
    // tasks and not yet shown added by the store.
    QSet<QString> adding(const QString &messageId) const;

    QCoro::Task<void> addProposal(AgentMessage message, AgentMessage::Proposal proposal);
    QCoro::Task<void> addAllProposals(AgentMessage message);
    QCoro::Task<void> markDone(AgentMessage message);
    QCoro::Task<void> dismiss(AgentMessage message);
    QCoro::Task<void> sendReply(AgentMessage message, QString text);

    // The message's "tasks" list as stored, with the proposal's entry marked
    // as made into the task; every other entry and key as it was read.
    static docdb::Array markedRawTasks(const QList<docdb::Map> &tasksRaw, const AgentMessage::Proposal &proposal,
                                       const QString &taskId);
    // A due date the task store can take: a "yyyy-MM-dd" day, else none.
    static std::optional<QString> dueDay(const std::optional<QString> &dueDate);

    struct State;

Q_SIGNALS:
    // A proposal was claimed or released.
    void addingChanged();

private:
    AgentMessageActions(MessageStore *inbox, TaskStore *tasks);

    std::shared_ptr<State> state_;
};
