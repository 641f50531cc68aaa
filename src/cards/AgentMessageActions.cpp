#include "AgentMessageActions.h"

#include "DateISO.h"
#include "MessageStore.h"
#include "TaskStore.h"

#include <QHash>
#include <QPointer>

#include <algorithm>
#include <coroutine>
#include <deque>

using docdb::Array;
using docdb::Map;

struct AgentMessageActions::State
{
    QPointer<MessageStore> inbox;
    QPointer<TaskStore> tasks;
    QPointer<AgentMessageActions> owner;
    // Proposal ids being made into tasks, by message id.
    QHash<QString, QSet<QString>> adding;
    // Proposal ids made into tasks here, by message id, until the store's
    // message shows them added: its listener can bring the mark long after
    // the run that wrote it ended, and an add meanwhile would make the task
    // again.
    QHash<QString, QSet<QString>> made;
    // Messages whose "tasks" write is under way, and the handlers waiting
    // for their turn on each.
    QSet<QString> writing;
    QHash<QString, std::deque<std::coroutine_handle<>>> waiting;

    bool claim(const QString &messageId, const QString &proposalId)
    {
        if (made.value(messageId).contains(proposalId))
            return false;
        QSet<QString> &ids = adding[messageId];
        if (ids.contains(proposalId))
            return false;
        ids.insert(proposalId);
        changed();
        return true;
    }

    void release(const QString &messageId, const QString &proposalId)
    {
        auto it = adding.find(messageId);
        if (it == adding.end() || !it->remove(proposalId))
            return;
        if (it->isEmpty())
            adding.erase(it);
        changed();
    }

    // Forgets what the store's messages now show added, or no longer hold.
    void forgetShown()
    {
        bool forgot = false;
        for (auto it = made.begin(); it != made.end();) {
            const std::optional<AgentMessage> message = current(it.key());
            it->removeIf([&](const QString &proposalId) {
                const bool shown = !message
                                   || std::none_of(message->tasks.cbegin(), message->tasks.cend(),
                                                   [&](const AgentMessage::Proposal &p) {
                                                       return p.id == proposalId && !p.addedTaskId;
                                                   });
                forgot = forgot || shown;
                return shown;
            });
            if (it->isEmpty())
                it = made.erase(it);
            else
                ++it;
        }
        if (forgot)
            changed();
    }

    void changed()
    {
        if (owner)
            Q_EMIT owner->addingChanged();
    }

    // The message as the store holds it now.
    std::optional<AgentMessage> current(const QString &messageId) const
    {
        if (!inbox)
            return std::nullopt;
        for (const AgentMessage &message : inbox->messages()) {
            if (message.id == messageId)
                return message;
        }
        return std::nullopt;
    }

    // Passes the message's turn to the next waiting handler.
    void endTurn(const QString &messageId)
    {
        auto it = waiting.find(messageId);
        if (it == waiting.end() || it->empty()) {
            waiting.remove(messageId);
            writing.remove(messageId);
            return;
        }
        const std::coroutine_handle<> next = it->front();
        it->pop_front();
        next.resume();
    }
};

namespace {

using State = AgentMessageActions::State;

// co_await on a Turn: continues once no other "tasks" write of the message
// is under way; the holder passes the turn on with State::endTurn.
struct Turn
{
    State *state;
    QString messageId;

    bool await_ready()
    {
        if (state->writing.contains(messageId))
            return false;
        state->writing.insert(messageId);
        return true;
    }
    void await_suspend(std::coroutine_handle<> handle) { state->waiting[messageId].push_back(handle); }
    void await_resume() {}
};

// Makes the proposal into a task and marks it in the message; false when the
// task store made no task.
QCoro::Task<bool> makeTask(std::shared_ptr<State> state, AgentMessage message, AgentMessage::Proposal proposal)
{
    TaskStore *tasks = state->tasks;
    if (!tasks)
        co_return false;
    TaskStore::NewTask task;
    task.text = proposal.text;
    task.tags = proposal.tags;
    task.dueDate = AgentMessageActions::dueDay(proposal.dueDate);
    task.onToday = proposal.today;
    task.description = proposal.description;
    task.priority = proposal.priority;
    task.effort = proposal.effort;
    // A named value, not a temporary: g++ 12 mishandles temporaries that live
    // across a co_await.
    const std::optional<QString> taskId = co_await tasks->add(std::move(task));
    if (!taskId)
        co_return false;
    state->made[message.id].insert(proposal.id);

    Turn turn{state.get(), message.id};
    co_await turn;
    // Held by this handler until endTurn: the latest "tasks" is the store's.
    const AgentMessage latest = state->current(message.id).value_or(message);
    if (MessageStore *inbox = state->inbox) {
        Map fields;
        fields.insert(QStringLiteral("tasks"), AgentMessageActions::markedRawTasks(latest.tasksRaw, proposal, *taskId));
        co_await inbox->update(latest, fields);
    }
    state->endTurn(message.id);
    co_return true;
}

QCoro::Task<void> addOne(std::shared_ptr<State> state, AgentMessage message, AgentMessage::Proposal proposal)
{
    if (proposal.addedTaskId || !state->claim(message.id, proposal.id))
        co_return;
    co_await makeTask(state, message, proposal);
    state->release(message.id, proposal.id);
}

QCoro::Task<void> addAll(std::shared_ptr<State> state, AgentMessage message)
{
    // Every pending proposal not already being added is claimed at once, so
    // the rows show the run and a second "Add all" finds nothing to do.
    QList<AgentMessage::Proposal> mine;
    for (const AgentMessage::Proposal &proposal : message.pendingProposals()) {
        if (state->claim(message.id, proposal.id))
            mine.append(proposal);
    }
    for (qsizetype i = 0; i < mine.size(); ++i) {
        const AgentMessage::Proposal &proposal = mine[i];
        // Gone from the store (resolved, dismissed or removed): stop.
        const std::optional<AgentMessage> current = state->current(message.id);
        bool stop = !current;
        if (current) {
            const auto it = std::find_if(current->tasks.cbegin(), current->tasks.cend(),
                                         [&](const AgentMessage::Proposal &p) { return p.id == proposal.id; });
            const bool addedElsewhere = it != current->tasks.cend() && it->addedTaskId;
            if (!addedElsewhere) {
                const bool made = co_await makeTask(state, *current, proposal);
                stop = !made;
            }
        }
        state->release(message.id, proposal.id);
        if (stop) {
            for (qsizetype j = i + 1; j < mine.size(); ++j)
                state->release(message.id, mine[j].id);
            co_return;
        }
    }
}

QCoro::Task<void> resolve(std::shared_ptr<State> state, AgentMessage message, QString status)
{
    if (MessageStore *inbox = state->inbox)
        co_await inbox->resolve(std::move(message), std::move(status));
}

QCoro::Task<void> reply(std::shared_ptr<State> state, AgentMessage message, QString text)
{
    if (MessageStore *inbox = state->inbox)
        co_await inbox->reply(std::move(message), std::move(text));
}

} // namespace

AgentMessageActions::AgentMessageActions(MessageStore *inbox, TaskStore *tasks)
    : QObject(inbox), state_(std::make_shared<State>())
{
    state_->inbox = inbox;
    state_->tasks = tasks;
    state_->owner = this;
    connect(inbox, &MessageStore::messagesChanged, this, [state = state_.get()] { state->forgetShown(); });
}

AgentMessageActions::~AgentMessageActions() = default;

AgentMessageActions *AgentMessageActions::of(MessageStore *inbox, TaskStore *tasks)
{
    Q_ASSERT(inbox);
    const auto existing = inbox->findChildren<AgentMessageActions *>(QString(), Qt::FindDirectChildrenOnly);
    for (AgentMessageActions *actions : existing) {
        if (actions->tasks() == tasks)
            return actions;
    }
    return new AgentMessageActions(inbox, tasks);
}

MessageStore *AgentMessageActions::inbox() const { return state_->inbox; }

TaskStore *AgentMessageActions::tasks() const { return state_->tasks; }

QSet<QString> AgentMessageActions::adding(const QString &messageId) const
{
    return state_->adding.value(messageId) | state_->made.value(messageId);
}

QCoro::Task<void> AgentMessageActions::addProposal(AgentMessage message, AgentMessage::Proposal proposal)
{
    return addOne(state_, std::move(message), std::move(proposal));
}

QCoro::Task<void> AgentMessageActions::addAllProposals(AgentMessage message)
{
    return addAll(state_, std::move(message));
}

QCoro::Task<void> AgentMessageActions::markDone(AgentMessage message)
{
    return resolve(state_, std::move(message), QStringLiteral("done"));
}

QCoro::Task<void> AgentMessageActions::dismiss(AgentMessage message)
{
    return resolve(state_, std::move(message), QStringLiteral("dismissed"));
}

QCoro::Task<void> AgentMessageActions::sendReply(AgentMessage message, QString text)
{
    return reply(state_, std::move(message), std::move(text));
}

Array AgentMessageActions::markedRawTasks(const QList<Map> &tasksRaw, const AgentMessage::Proposal &proposal,
                                          const QString &taskId)
{
    Array marked;
    marked.reserve(tasksRaw.size());
    for (const Map &entry : tasksRaw)
        marked.append(MessageStore::markProposalAdded(entry, proposal, taskId));
    return marked;
}

std::optional<QString> AgentMessageActions::dueDay(const std::optional<QString> &dueDate)
{
    if (dueDate && DateISO::fromDayString(*dueDate))
        return dueDate;
    return std::nullopt;
}
