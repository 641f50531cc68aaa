#include "AgentMessageCard.h"

#include "CardText.h"
#include "ClampedText.h"
#include "Clock.h"
#include "Divider.h"
#include "HandButton.h"
#include "Icons.h"
#include "KeyboardReach.h"
#include "KeyedList.h"
#include "LayoutChain.h"
#include "Motion.h"
#include "Painting.h"
#include "PlainText.h"
#include "ProposedTaskRow.h"
#include "ReplyField.h"
#include "SmallButton.h"
#include "SymbolButton.h"
#include "Theme.h"
#include "WebLink.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// The header's band: the muted fill at half strength, under the card's
// rounded top corners.
class HeaderBand : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        QColor band = Theme::mutedBackground();
        band.setAlphaF(0.5);
        p.setBrush(band);
        p.drawPath(Painting::roundedRect(QRectF(rect()), Theme::radius - 1, Painting::topLeft | Painting::topRight));
    }
};

QLabel *symbolLabel(const QString &symbol, const QColor &color, int size, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setPixmap(Icons::pixmap(symbol, color, size, parent->devicePixelRatioF()));
    label->setFixedSize(size, size);
    return label;
}

// Keys must be unique: a proposal id seen before gets its position appended.
QStringList uniqueKeys(const QList<AgentMessage::Proposal> &proposals)
{
    QStringList keys;
    QSet<QString> seen;
    for (qsizetype i = 0; i < proposals.size(); ++i) {
        QString key = proposals[i].id;
        if (seen.contains(key))
            key += QStringLiteral("\x1f%1").arg(i);
        seen.insert(key);
        keys.append(key);
    }
    return keys;
}

} // namespace

AgentMessageCard::AgentMessageCard(const AgentMessage &message, QWidget *parent) : Card(0, parent), message_(message)
{
    // One pixel in from the edges, so the card's border stays visible.
    content()->setContentsMargins(content()->contentsMargins() + QMargins(1, 1, 1, 1));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);

    // Header.
    auto *header = new HeaderBand(this);
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(11, 6, 7, 6);
    headerRow->setSpacing(6);
    headerRow->addWidget(symbolLabel(QStringLiteral("cpu"), Theme::accent(), 11, header), 0, Qt::AlignVCenter);
    sender_ = CardText::label(QString(), CardText::font(10.5, QFont::DemiBold), Theme::muted(), false, header);
    sender_->setMinimumWidth(0);
    sender_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    headerRow->addWidget(sender_, 1, Qt::AlignVCenter);
    kind_ = new QLabel(header);
    kind_->setFixedSize(11, 11);
    headerRow->addWidget(kind_, 0, Qt::AlignVCenter);
    dismiss_ = new SymbolButton(QStringLiteral("xmark"), 9, {20, 20}, header);
    dismiss_->setSymbol(QStringLiteral("xmark"), Theme::muted());
    PlainText::setToolTip(dismiss_, tr("Dismiss this message"));
    dismiss_->setAccessibleName(tr("Dismiss this message"));
    KeyboardReach::enable(dismiss_, 5);
    connect(dismiss_, &QAbstractButton::clicked, this, &AgentMessageCard::dismissRequested);
    headerRow->addWidget(dismiss_, 0, Qt::AlignVCenter);
    content()->addWidget(header);
    content()->addWidget(new Divider({}, this));

    // Text block.
    auto *text = new QWidget(this);
    text_ = text;
    auto *textColumn = new QVBoxLayout(text);
    textColumn->setContentsMargins(11, 8, 11, 8);
    textColumn->setSpacing(4);
    // A title of any length takes at most a few lines; the tooltip has all of it.
    title_ = new ClampedText(QString(), CardText::font(13, QFont::DemiBold), Theme::ink(), kTitleLines, text);
    body_ = new ClampedText(QString(), CardText::font(13), Theme::ink(), 0, text);
    link_ = new HandButton(text);
    auto *linkContent = new QWidget(link_);
    auto *linkRow = new QHBoxLayout(linkContent);
    linkRow->setContentsMargins(0, 1, 2, 1);
    linkRow->setSpacing(4);
    linkRow->addWidget(symbolLabel(QStringLiteral("arrow.up.right.square"), Theme::accent(), 10, linkContent), 0,
                       Qt::AlignVCenter);
    linkLabel_ = CardText::label(QString(), CardText::font(12), Theme::accent(), false, linkContent);
    linkRow->addWidget(linkLabel_, 0, Qt::AlignVCenter);
    link_->setContent(linkContent);
    link_->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    KeyboardReach::enable(link_, 4);
    connect(link_, &QAbstractButton::clicked, this, [this] {
        if (message_.link)
            WebLink::open(message_.link->url);
    });
    replied_ = new ClampedText(QString(), CardText::font(11), Theme::muted(), 0, text);
    textColumn->addWidget(title_);
    textColumn->addWidget(body_);
    textColumn->addWidget(link_, 0, Qt::AlignLeft);
    textColumn->addWidget(replied_);
    content()->addWidget(text);

    // Proposals, with the divider above them.
    proposals_ = new QWidget(this);
    auto *proposalColumn = new QVBoxLayout(proposals_);
    proposalColumn->setContentsMargins(0, 0, 0, 0);
    proposalColumn->setSpacing(0);
    proposalColumn->addWidget(new Divider({}, proposals_));
    rows_ = new KeyedList(
        [this](const QString &key) -> QWidget * {
            const AgentMessage::Proposal proposal = message_.tasks.value(keyIndex_.value(key, -1));
            auto *row = new ProposedTaskRow(proposal);
            row->setBusy(busy_);
            row->setAdding(adding_.contains(proposal.id));
            connect(row, &ProposedTaskRow::addRequested, this,
                    [this, row] { Q_EMIT addRequested(row->proposal()); });
            return row;
        },
        proposals_);
    // A page's rows are all made in the change that shows it, so the Tab
    // order is set up there.
    static_assert(kPageRows <= KeyedList::kSlice);
    // A page replaces its rows at once; rows of the message come and go
    // with the row transition.
    rows_->setTransition([this] { return turning_ ? Motion::Transition{} : Motion::rowTransition(); });
    rows_->setDividers(true);
    rows_->setContentsMargins(11, 0, 11, 0);
    proposalColumn->addWidget(rows_);
    // The pager, under the rows of a message with more than a page.
    pager_ = new QWidget(proposals_);
    auto *pagerColumn = new QVBoxLayout(pager_);
    pagerColumn->setContentsMargins(0, 0, 0, 0);
    pagerColumn->setSpacing(0);
    pagerColumn->addWidget(new Divider({}, pager_));
    auto *pagerRow = new QHBoxLayout;
    pagerColumn->addLayout(pagerRow);
    pagerRow->setContentsMargins(11, 6, 11, 6);
    pagerRow->setSpacing(8);
    pageLabel_ = CardText::label(QString(), CardText::font(11), Theme::muted(), false, pager_);
    previous_ = new SmallButton(tr("Previous"), QString(), false, pager_);
    next_ = new SmallButton(tr("Next"), QString(), false, pager_);
    previous_->setAccessibleName(tr("Previous proposals"));
    next_->setAccessibleName(tr("Next proposals"));
    pagerRow->addWidget(pageLabel_, 1, Qt::AlignVCenter);
    pagerRow->addWidget(previous_, 0, Qt::AlignVCenter);
    pagerRow->addWidget(next_, 0, Qt::AlignVCenter);
    connect(previous_, &QAbstractButton::clicked, this, [this] { showPage(page_ - 1); });
    connect(next_, &QAbstractButton::clicked, this, [this] { showPage(page_ + 1); });
    proposalColumn->addWidget(pager_);
    content()->addWidget(proposals_);
    content()->addWidget(new Divider({}, this));

    // Footer: the buttons, or the reply field.
    auto *footer = new QWidget(this);
    auto *footerRow = new QHBoxLayout(footer);
    footerRow->setContentsMargins(11, 8, 11, 8);
    footerRow->setSpacing(0);
    buttons_ = new QWidget(footer);
    auto *buttonRow = new QHBoxLayout(buttons_);
    buttonRow->setContentsMargins(0, 0, 0, 0);
    buttonRow->setSpacing(8);
    addAll_ = new SmallButton(QString(), QStringLiteral("text.badge.plus"), false, buttons_);
    reply_ = new SmallButton(tr("Reply"), QStringLiteral("arrowshape.turn.up.left"), false, buttons_);
    done_ = new SmallButton(tr("Done"), QStringLiteral("checkmark"), true, buttons_);
    buttonRow->addWidget(addAll_);
    buttonRow->addWidget(reply_);
    buttonRow->addStretch(1);
    buttonRow->addWidget(done_);
    connect(addAll_, &QAbstractButton::clicked, this, &AgentMessageCard::addAllRequested);
    connect(reply_, &QAbstractButton::clicked, this, &AgentMessageCard::startReply);
    connect(done_, &QAbstractButton::clicked, this, &AgentMessageCard::doneRequested);

    footerRow->addWidget(buttons_, 1);
    footer_ = footer;
    content()->addWidget(footer);

    rebuild();
}

void AgentMessageCard::setMessage(const AgentMessage &message)
{
    message_ = message;
    rebuild();
}

void AgentMessageCard::setBusy(bool busy)
{
    // Disabling the focused button would pass the focus on down the window,
    // to the next card's dismiss button: it waits on the card instead and
    // goes back to Reply when the write is over. The reply field stays
    // enabled and keeps it.
    const QWidget *focus = QApplication::focusWidget();
    const bool parkFocus = busy && qobject_cast<const QAbstractButton *>(focus) && isAncestorOf(focus);
    if (parkFocus)
        setFocus(Qt::OtherFocusReason);
    const bool giveBack = !busy && hasFocus();
    busy_ = busy;
    for (ProposedTaskRow *row : proposalRows())
        row->setBusy(busy);
    updateHeader();
    updateFooter();
    if (giveBack)
        reply_->setFocus(Qt::OtherFocusReason);
}

void AgentMessageCard::setAdding(const QSet<QString> &proposalIds)
{
    adding_ = proposalIds;
    for (ProposedTaskRow *row : proposalRows())
        row->setAdding(adding_.contains(row->proposal().id));
    updateFooter();
}

QString AgentMessageCard::draft() const { return field_ ? field_->draft() : QString(); }

ReplyField *AgentMessageCard::replyField()
{
    buildReplyBox();
    return field_;
}

SmallButton *AgentMessageCard::sendButton()
{
    buildReplyBox();
    return send_;
}

void AgentMessageCard::buildReplyBox()
{
    // Most cards are never replied to: the field is made on the first Reply.
    if (replyBox_)
        return;
    replyBox_ = new QWidget(footer_);
    auto *replyRow = new QHBoxLayout(replyBox_);
    replyRow->setContentsMargins(0, 0, 0, 0);
    replyRow->setSpacing(8);
    field_ = new ReplyField(replyBox_);
    send_ = new SmallButton(tr("Send"), QString(), true, replyBox_);
    replyRow->addWidget(field_, 1);
    replyRow->addWidget(send_, 0, Qt::AlignVCenter);
    connect(field_, &ReplyField::submitted, this, &AgentMessageCard::send);
    connect(field_, &ReplyField::cancelled, this, &AgentMessageCard::cancelReply);
    connect(field_, &QTextEdit::textChanged, this, &AgentMessageCard::updateFooter);
    connect(send_, &QAbstractButton::clicked, this, &AgentMessageCard::send);
    replyBox_->hide();
    static_cast<QHBoxLayout *>(footer_->layout())->addWidget(replyBox_, 1);
    updateTabOrder();
    updateFooter();
}

void AgentMessageCard::startReply()
{
    buildReplyBox();
    replying_ = true;
    buttons_->hide();
    replyBox_->show();
    Motion::Transition fade;
    fade.identity = false;
    Motion::insert(field_, fade);
    field_->setFocus(Qt::OtherFocusReason);
    updateFooter();
    LayoutChain::refresh(replyBox_);
}

void AgentMessageCard::send()
{
    const QString text = draft().trimmed();
    if (text.isEmpty())
        return;
    // Closed before it is emptied: an empty field disables Send, which would
    // pass its focus on down the window.
    cancelReply();
    field_->clear();
    Q_EMIT replyRequested(text);
}

void AgentMessageCard::cancelReply()
{
    replying_ = false;
    // The focus goes back to Reply before the field it was in goes, or Qt
    // would move it on to the next control down the window.
    buttons_->show();
    if (replyBox_ && (field_->hasFocus() || send_->hasFocus()))
        reply_->setFocus(Qt::OtherFocusReason);
    if (replyBox_)
        replyBox_->hide();
    updateFooter();
    LayoutChain::refresh(buttons_);
}

void AgentMessageCard::resetReply()
{
    if (replying_)
        cancelReply();
    if (field_)
        field_->clear();
}

QString AgentMessageCard::senderLine() const
{
    QString line = message_.from;
    if (const auto age = message_.ageText(Clock::now()))
        line += QStringLiteral(" · ") + *age;
    return line.toUpper();
}

QString AgentMessageCard::kindSymbol(const QString &kind)
{
    if (kind == QLatin1String("question"))
        return QStringLiteral("questionmark.circle");
    if (kind == QLatin1String("alert"))
        return QStringLiteral("exclamationmark.triangle");
    return QStringLiteral("bubble.left");
}

QString AgentMessageCard::kindSymbol() const { return kindSymbol(message_.kind); }

QList<ProposedTaskRow *> AgentMessageCard::proposalRows() const
{
    QList<ProposedTaskRow *> rows;
    for (QWidget *w : rows_->widgets())
        rows.append(static_cast<ProposedTaskRow *>(w));
    return rows;
}

QStringList AgentMessageCard::textBlock() const
{
    return {title_->isVisibleTo(this) ? title_->text() : QString(), body_->isVisibleTo(this) ? body_->text() : QString(),
            link_->isVisibleTo(this) ? linkLabel_->text() : QString(),
            replied_->isVisibleTo(this) ? replied_->text() : QString()};
}

void AgentMessageCard::showEvent(QShowEvent *event)
{
    // The age is worked out whenever the card is laid out again.
    updateHeader();
    Card::showEvent(event);
}

void AgentMessageCard::rebuild()
{
    updateHeader();
    title_->setText(message_.title);
    title_->setVisible(!message_.title.isEmpty());
    PlainText::setToolTip(title_, message_.title);
    body_->setText(message_.body);
    body_->setVisible(!message_.body.isEmpty());
    link_->setVisible(message_.link.has_value());
    if (message_.link) {
        linkLabel_->setText(message_.link->label);
        LayoutChain::refresh(linkLabel_);
        PlainText::setToolTip(link_, message_.link->url.toString());
        link_->setAccessibleName(message_.link->label);
    }
    replied_->setVisible(message_.reply.has_value());
    if (message_.reply)
        replied_->setText(tr("You replied: ") + message_.reply->text);

    proposals_->setVisible(!message_.tasks.isEmpty());
    updateProposals();
    updateFooter();
    LayoutChain::refresh(text_);
}

int AgentMessageCard::pageCount() const
{
    return int(qMax<qsizetype>(1, (message_.tasks.size() + kPageRows - 1) / kPageRows));
}

void AgentMessageCard::showPage(int page)
{
    const int wanted = qBound(0, page, pageCount() - 1);
    if (wanted == page_)
        return;
    page_ = wanted;
    turning_ = true;
    updateProposals();
    turning_ = false;
}

QString AgentMessageCard::pageText() const
{
    const qsizetype count = message_.tasks.size();
    if (count <= kPageRows)
        return {};
    // Plain decimals, as "Add all" counts.
    const qsizetype first = qsizetype(page_) * kPageRows;
    return tr("%1–%2 of %3").arg(first + 1).arg(qMin(count, first + kPageRows)).arg(count);
}

void AgentMessageCard::updateProposals()
{
    // Keys are worked out for the whole message, so a row keeps its key (and
    // its widget) whichever page it is on; only the page's rows are made.
    page_ = qBound(0, page_, pageCount() - 1);
    const qsizetype first = qsizetype(page_) * kPageRows;
    const QStringList keys = uniqueKeys(message_.tasks).mid(first, kPageRows);
    keyIndex_.clear();
    keyIndex_.reserve(keys.size());
    for (qsizetype i = 0; i < keys.size(); ++i)
        keyIndex_.insert(keys[i], first + i);
    rows_->setKeys(keys);
    for (qsizetype i = 0; i < keys.size(); ++i) {
        if (auto *row = static_cast<ProposedTaskRow *>(rows_->widget(keys[i]))) {
            const AgentMessage::Proposal &proposal = message_.tasks[first + i];
            row->setProposal(proposal);
            row->setBusy(busy_);
            row->setAdding(adding_.contains(proposal.id));
        }
    }
    updatePager();
    updateTabOrder();
    LayoutChain::refresh(rows_);
}

void AgentMessageCard::updatePager()
{
    pager_->setVisible(message_.tasks.size() > kPageRows);
    pageLabel_->setText(pageText());
    // A button that turns disabled under the focus would pass it on down the
    // window: it goes to the other one, which is enabled then.
    const bool atFirst = page_ == 0, atLast = page_ == pageCount() - 1;
    if (atFirst && previous_->hasFocus())
        next_->setFocus(Qt::OtherFocusReason);
    if (atLast && next_->hasFocus())
        previous_->setFocus(Qt::OtherFocusReason);
    previous_->setEnabled(!atFirst);
    next_->setEnabled(!atLast);
}

void AgentMessageCard::updateTabOrder()
{
    // Reading order: dismiss, link, each row's Add task, the pager, then the
    // footer.
    // Widgets join the window's focus chain as they are made, so rows made
    // after the footer (or after another card) sit behind it; and
    // QWidget::setTabOrder walks back over every unfocusable widget before
    // the one it moves, so moving each row's button in turn would cost all
    // the rows before it. The chain is read once instead, and only what
    // stands out of order moves: rows that follow one another already stay,
    // the rest go behind them last first (each walk then stops at the row
    // before, still in place), and the footer goes after the last row.
    QList<QWidget *> wanted{link_};
    for (ProposedTaskRow *row : proposalRows())
        if (row->addButton())
            wanted.append(row->addButton());
    wanted << previous_ << next_;
    const qsizetype rows = wanted.size() - 1;
    wanted << addAll_ << reply_ << done_;
    if (replyBox_)
        wanted << field_ << send_;
    // Where each control stands among the window's Tab stops. The card's
    // widgets need not stand together there: the whole ring is read.
    QHash<const QWidget *, qsizetype> stop;
    qsizetype count = 0;
    for (QWidget *w = nextInFocusChain(); w != this; w = w->nextInFocusChain())
        if (w->focusPolicy() & Qt::TabFocus)
            stop.insert(w, count++);
    const auto follows = [&](qsizetype i) { return stop.value(wanted[i], -2) == stop.value(wanted[i - 1], -2) + 1; };
    qsizetype inPlace = 1;
    while (inPlace <= rows && follows(inPlace))
        ++inPlace;
    bool footerInPlace = inPlace > rows;
    for (qsizetype i = rows + 1; footerInPlace && i < wanted.size(); ++i)
        footerInPlace = follows(i);
    if (footerInPlace)
        return;
    for (qsizetype i = rows; i >= inPlace; --i)
        QWidget::setTabOrder(wanted[inPlace - 1], wanted[i]);
    for (qsizetype i = rows + 1; i < wanted.size(); ++i)
        QWidget::setTabOrder(wanted[i - 1], wanted[i]);
}

void AgentMessageCard::updateHeader()
{
    sender_->setText(senderLine());
    kind_->setPixmap(Icons::pixmap(kindSymbol(), Theme::muted(), 11, devicePixelRatioF()));
    PlainText::setToolTip(kind_, message_.kind);
    kind_->setAccessibleName(message_.kind);
    dismiss_->setEnabled(!busy_);
}

void AgentMessageCard::updateFooter()
{
    const QList<AgentMessage::Proposal> pending = message_.pendingProposals();
    bool anyIdle = false;
    for (const AgentMessage::Proposal &p : pending)
        anyIdle = anyIdle || !adding_.contains(p.id);
    addAll_->setVisible(pending.size() >= 2);
    addAll_->setLabel(tr("Add all %1").arg(pending.size()));
    addAll_->setEnabled(!busy_ && anyIdle);
    reply_->setEnabled(!busy_);
    done_->setEnabled(!busy_);
    if (send_)
        send_->setEnabled(!busy_ && !draft().trimmed().isEmpty());
}
