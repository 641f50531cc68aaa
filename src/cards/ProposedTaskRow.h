#pragma once

#include "AgentMessage.h"

#include <QWidget>

class ClampedText;
class QHBoxLayout;
class QVBoxLayout;
class SmallButton;

// One task an agent proposes, inside its message card: the text, a meta line
// with the due day or due text (or "Today") and the tags, the description,
// and on the right "Add task" or, once the task exists, the "Added" mark.
// The add button is disabled while the message is being written or while
// this proposal is being made into a task.
class ProposedTaskRow : public QWidget
{
    Q_OBJECT

public:
    explicit ProposedTaskRow(const AgentMessage::Proposal &proposal, QWidget *parent = nullptr);

    void setProposal(const AgentMessage::Proposal &proposal);
    const AgentMessage::Proposal &proposal() const { return proposal_; }
    void setBusy(bool busy);
    void setAdding(bool adding);
    bool adding() const { return adding_; }

    // Null once the proposal is added.
    SmallButton *addButton() const { return add_; }
    // Null while the proposal is pending.
    QWidget *addedMark() const { return added_; }
    // The meta line's items, for hosts and tests: "due:<day or text>", "today", "#tag".
    QStringList metaItems() const;

Q_SIGNALS:
    void addRequested();

private:
    void rebuildDetails();
    void rebuildSide(bool animate);
    void updateEnabled();

    AgentMessage::Proposal proposal_;
    QHBoxLayout *row_;
    QVBoxLayout *details_;
    ClampedText *text_;
    QWidget *meta_;
    ClampedText *description_;
    SmallButton *add_ = nullptr;
    QWidget *added_ = nullptr;
    QStringList metaItems_;
    bool busy_ = false;
    bool adding_ = false;
};
