#pragma once

#include "AgentMessage.h"

#include <QWidget>

#include <optional>

class AgentMessageActions;
class AgentMessageCard;
class KeyedList;
class MessageStore;
class TaskStore;

// The member's open agent messages as a column of cards, in the message
// store's order, at most `limit` of them (the popover shows 1, the main
// window all). Cards are kept by message id, so a reply being typed survives
// the store's updates of that message. Each card's actions go through
// AgentMessageActions to the two stores. Without messages to show the list is
// hidden and takes no space.
//
//   auto *messages = new AgentMessageList(env.inbox, env.tasks, 1);  // popover
//   auto *messages = new AgentMessageList(env.inbox, env.tasks);     // main window
class AgentMessageList : public QWidget
{
    Q_OBJECT

public:
    AgentMessageList(MessageStore *inbox, TaskStore *tasks, std::optional<int> limit = std::nullopt,
                     QWidget *parent = nullptr);

    std::optional<int> limit() const { return limit_; }
    // The messages shown, in order.
    QList<AgentMessage> visibleMessages() const;
    AgentMessageCard *card(const QString &messageId) const;
    QList<AgentMessageCard *> cards() const;
    AgentMessageActions *actions() const { return actions_; }
    // Every card's reply field closed and emptied.
    void resetReplies();

Q_SIGNALS:
    // The shown messages changed (hosts that show "N more" follow this).
    void visibleMessagesChanged();

protected:
    bool event(QEvent *event) override;

private:
    void refresh();
    void connectCard(AgentMessageCard *card);

    MessageStore *inbox_;
    AgentMessageActions *actions_;
    std::optional<int> limit_;
    KeyedList *list_;
    QList<AgentMessage> visible_;
};
