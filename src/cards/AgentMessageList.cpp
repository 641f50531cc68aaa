/*
 * Shows the inbox store's messages as cards, one per message id in a KeyedList, cut to the first
 * limit_ messages when a limit is given. refresh is the single path from store to screen: it runs
 * at construction and whenever the store's messages or busy ids change or the shared actions claim
 * or release a proposal, and it pushes each card's message, busy state and claimed proposals.
 * Cards change no data; connectCard turns each of their signals into a call on the
 * AgentMessageActions shared by every list over the same stores.
 */
#include "AgentMessageList.h"

#include "AgentMessageActions.h"
#include "AgentMessageCard.h"
#include "KeyedList.h"
#include "LayoutChain.h"
#include "MessageStore.h"
#include "Motion.h"
#include "Presence.h"

#include <QCoreApplication>
#include <QEvent>
#include <QVBoxLayout>

namespace {

// The store call runs on its own; its outcome reaches the card through the
// store's published state.
void start(QCoro::Task<void> &&task)
{
    // The application, not this list or the card, is the context of the empty continuation, so the
    // action runs to its end with nothing awaiting it; its result is dropped.
    QCoro::connect(std::move(task), QCoreApplication::instance(), [] {});
}

} // namespace

AgentMessageList::AgentMessageList(MessageStore *inbox, TaskStore *tasks, std::optional<int> limit, QWidget *parent)
    : QWidget(parent), inbox_(inbox), actions_(AgentMessageActions::of(inbox, tasks)), limit_(limit)
{
    auto *box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    list_ = new KeyedList(
        [this](const QString &id) -> QWidget * {
            const auto it = std::find_if(visible_.cbegin(), visible_.cend(),
                                         [&](const AgentMessage &m) { return m.id == id; });
            // refresh sets visible_ before it calls setKeys, so a new key's message is found here;
            // a default message is used only for an id missing from visible_.
            auto *card = new AgentMessageCard(it != visible_.cend() ? *it : AgentMessage{});
            connectCard(card);
            return card;
        },
        this);
    list_->setTransition(&Motion::cardTransition);
    list_->setSpacing(12);
    box->addWidget(list_);

    connect(inbox_, &MessageStore::messagesChanged, this, &AgentMessageList::refresh);
    connect(inbox_, &MessageStore::busyIdsChanged, this, &AgentMessageList::refresh);
    connect(actions_, &AgentMessageActions::addingChanged, this, &AgentMessageList::refresh);
    refresh();
}

QList<AgentMessage> AgentMessageList::visibleMessages() const { return visible_; }

AgentMessageCard *AgentMessageList::card(const QString &messageId) const
{
    return static_cast<AgentMessageCard *>(list_->widget(messageId));
}

QList<AgentMessageCard *> AgentMessageList::cards() const
{
    QList<AgentMessageCard *> result;
    for (QWidget *w : list_->widgets())
        result.append(static_cast<AgentMessageCard *>(w));
    return result;
}

void AgentMessageList::resetReplies()
{
    for (AgentMessageCard *card : cards())
        card->resetReply();
}

bool AgentMessageList::event(QEvent *event)
{
    // Presence is applied again under the new parent, with the same emptiness test refresh uses.
    if (event->type() == QEvent::ParentChange)
        Presence::apply(this, !visible_.isEmpty());
    return QWidget::event(event);
}

void AgentMessageList::connectCard(AgentMessageCard *card)
{
    // Each handler is bound to the message as the card holds it at the click:
    // the latest value the store published.
    connect(card, &AgentMessageCard::addRequested, this, [this, card](const AgentMessage::Proposal &proposal) {
        start(actions_->addProposal(card->message(), proposal));
    });
    connect(card, &AgentMessageCard::addAllRequested, this,
            [this, card] { start(actions_->addAllProposals(card->message())); });
    connect(card, &AgentMessageCard::doneRequested, this, [this, card] { start(actions_->markDone(card->message())); });
    connect(card, &AgentMessageCard::dismissRequested, this,
            [this, card] { start(actions_->dismiss(card->message())); });
    connect(card, &AgentMessageCard::replyRequested, this,
            [this, card](const QString &text) { start(actions_->sendReply(card->message(), text)); });
}

void AgentMessageList::refresh()
{
    QList<AgentMessage> visible = inbox_->messages();
    if (limit_)
        visible = visible.mid(0, qMax(0, *limit_));
    // Compared before visible_ is overwritten, so visibleMessagesChanged fires only when the shown
    // messages differ.
    const bool changed = visible != visible_;
    visible_ = visible;

    QStringList keys;
    for (const AgentMessage &message : visible_)
        keys.append(message.id);
    list_->setKeys(keys);
    for (const AgentMessage &message : visible_) {
        AgentMessageCard *c = card(message.id);
        // The raw task list is compared as well, since the actions start from the message a card
        // holds and must see its stored tasks as they are now.
        if (!(c->message() == message) || c->message().tasksRaw != message.tasksRaw)
            c->setMessage(message);
        c->setBusy(inbox_->isBusy(message.id));
        c->setAdding(actions_->adding(message.id));
    }
    LayoutChain::refresh(list_);
    Presence::apply(this, !visible_.isEmpty());
    if (changed)
        Q_EMIT visibleMessagesChanged();
}
