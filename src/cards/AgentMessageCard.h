#pragma once

#include "AgentMessage.h"
#include "Card.h"

#include <QHash>
#include <QSet>
#include <QString>

class ClampedText;
class HandButton;
class KeyedList;
class ProposedTaskRow;
class QLabel;
class QVBoxLayout;
class ReplyField;
class SmallButton;
class SymbolButton;

// One open agent message: a header band with the sender, the age, the kind
// and a dismiss button; the title, body, link and the member's earlier
// reply; the proposed tasks; and a footer with "Add all N", "Reply" and
// "Done", or the reply field with "Send" while replying. The card changes
// no data: each action is a signal, which AgentMessageList turns into a store
// write. It keeps only its reply state, which lasts across setMessage calls.
class AgentMessageCard : public Card
{
    Q_OBJECT

public:
    // The title's line limit; the body shows whole.
    static constexpr int kTitleLines = 3;
    // The proposals shown at a time. An agent proposes a handful, and those
    // all show; a message of more shows them a page at a time, with Previous
    // and Next under the rows, so that the card's height and the cost of
    // showing it stay bounded however many tasks the agent proposes.
    static constexpr int kPageRows = 25;

    explicit AgentMessageCard(const AgentMessage &message, QWidget *parent = nullptr);

    // The latest value of the message; the reply state stays.
    void setMessage(const AgentMessage &message);
    const AgentMessage &message() const { return message_; }
    // A write of this message is in flight: every button is disabled (the
    // reply field stays editable).
    void setBusy(bool busy);
    bool busy() const { return busy_; }
    // Proposals being made into tasks: their rows' buttons are disabled, and
    // "Add all" too when it would add none of the others.
    void setAdding(const QSet<QString> &proposalIds);

    bool replying() const { return replying_; }
    QString draft() const;
    // Reply: opens the field with the keyboard focus in it.
    void startReply();
    // Send and Return: a draft that is blank after trimming does nothing;
    // otherwise the field closes empty and replyRequested carries the text.
    void send();
    // Escape: closes the field and keeps the draft for the next Reply.
    void cancelReply();
    // Closes the field and drops the draft, as a new card has it.
    void resetReply();

    // The upper-cased header line, e.g. "BRAIN · 25M AGO", worked out from
    // the current time.
    QString senderLine() const;
    QString kindSymbol() const;
    static QString kindSymbol(const QString &kind);

    SymbolButton *dismissButton() const { return dismiss_; }
    SmallButton *addAllButton() const { return addAll_; }
    SmallButton *replyButton() const { return reply_; }
    SmallButton *doneButton() const { return done_; }
    // The reply field and its Send button, made on first use.
    SmallButton *sendButton();
    ReplyField *replyField();
    HandButton *linkButton() const { return link_; }
    QLabel *kindIcon() const { return kind_; }
    ClampedText *titleText() const { return title_; }
    // The rows of the page shown, in the message's order.
    QList<ProposedTaskRow *> proposalRows() const;
    // The page of proposals shown, from 0; a message with more than
    // kPageRows proposals shows the pager.
    int page() const { return page_; }
    int pageCount() const;
    void showPage(int page);
    // "11–20 of 5000"; empty while every proposal fits one page.
    QString pageText() const;
    SmallButton *previousButton() const { return previous_; }
    SmallButton *nextButton() const { return next_; }
    // The texts of the text block as shown: title, body, link label and the
    // reply line; an empty string for an item that is hidden.
    QStringList textBlock() const;

Q_SIGNALS:
    void addRequested(const AgentMessage::Proposal &proposal);
    void addAllRequested();
    void doneRequested();
    void dismissRequested();
    void replyRequested(const QString &text);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildReplyBox();
    void rebuild();
    void updateHeader();
    void updateFooter();
    void updateProposals();
    void updatePager();
    void updateTabOrder();

    AgentMessage message_;
    bool busy_ = false;
    bool replying_ = false;
    QSet<QString> adding_;
    int page_ = 0;
    bool turning_ = false; // the rows change with the page, not the message
    QHash<QString, qsizetype> keyIndex_; // the row keys' proposal indices

    QLabel *sender_;
    QLabel *kind_;
    SymbolButton *dismiss_;
    QWidget *text_;
    ClampedText *title_;
    ClampedText *body_;
    HandButton *link_;
    QLabel *linkLabel_;
    ClampedText *replied_;
    QWidget *proposals_;
    KeyedList *rows_;
    QWidget *pager_;
    QLabel *pageLabel_;
    SmallButton *previous_;
    SmallButton *next_;
    SmallButton *addAll_;
    SmallButton *reply_;
    SmallButton *done_;
    QWidget *footer_;
    QWidget *buttons_;
    QWidget *replyBox_ = nullptr;
    ReplyField *field_ = nullptr;
    SmallButton *send_ = nullptr;
};
