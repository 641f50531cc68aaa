/*
 * Shows one proposed task as a row. A details column holds the text, a flowing meta line and the
 * description; at the side sits either an add button or an Added mark. rebuildDetails rebuilds the
 * whole column from proposal_. rebuildSide swaps the side widget, and setProposal calls it only
 * when the added state flips. busy_ and adding_ both feed updateEnabled, and metaItems_ mirrors
 * the meta line as short strings.
 */
#include "ProposedTaskRow.h"

#include "CardText.h"
#include "ClampedText.h"
#include "DateISO.h"
#include "DueChip.h"
#include "FlowLayout.h"
#include "LayoutChain.h"
#include "Icons.h"
#include "MetaBit.h"
#include "Motion.h"
#include "SmallButton.h"
#include "SystemColor.h"
#include "TagChip.h"
#include "Theme.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// The widest a due text that is no day may stand in the meta line.
constexpr int dueTextWidth = 180;

// The mark pops in from 80 % around its centre.
Motion::Transition markTransition()
{
    Motion::Transition t;
    t.identity = false;
    t.insertScale = 0.8;
    t.insertAnchor = {0.5, 0.5};
    t.removeScale = 0.8;
    t.removeAnchor = {0.5, 0.5};
    return t;
}

// A green checkmark and muted Added text side by side. The accessible name is set on the container
// so it reads as one item.
QWidget *makeAddedMark(QWidget *parent)
{
    auto *mark = new QWidget(parent);
    auto *box = new QHBoxLayout(mark);
    box->setContentsMargins(0, 4, 0, 4);
    box->setSpacing(4);
    auto *check = new QLabel(mark);
    check->setPixmap(Icons::pixmap(QStringLiteral("checkmark"), SystemColor::green(), 9, mark->devicePixelRatioF()));
    box->addWidget(check, 0, Qt::AlignVCenter);
    auto *text = CardText::label(QObject::tr("Added"), CardText::font(11.5, QFont::Medium), Theme::muted(), false, mark);
    box->addWidget(text, 0, Qt::AlignVCenter);
    mark->setAccessibleName(QObject::tr("Added"));
    return mark;
}

} // namespace

// details_ is created without a parent and comes under row_ through addLayout.
ProposedTaskRow::ProposedTaskRow(const AgentMessage::Proposal &proposal, QWidget *parent)
    : QWidget(parent)
    , proposal_(proposal)
    , row_(new QHBoxLayout(this))
    , details_(new QVBoxLayout)
    , text_(new ClampedText(QString(), CardText::font(13), Theme::ink(), 0, this))
    , meta_(new QWidget(this))
    , description_(new ClampedText(QString(), CardText::font(11), Theme::muted(), 0, this))
{
    row_->setContentsMargins(0, 8, 0, 8);
    row_->setSpacing(10);
    details_->setContentsMargins(0, 0, 0, 0);
    details_->setSpacing(3);
    details_->addWidget(text_);
    details_->addWidget(meta_);
    details_->addWidget(description_);
    // The flow layout is installed on meta_, and rebuildDetails later reaches it only through
    // meta_->layout().
    new FlowLayout(6, 4, meta_);
    row_->addLayout(details_, 1);
    rebuildDetails();
    // The first side is built without animation.
    rebuildSide(false);
}

void ProposedTaskRow::setProposal(const AgentMessage::Proposal &proposal)
{
    // An equal proposal returns early, so the chips are not torn down and rebuilt for nothing.
    if (proposal == proposal_)
        return;
    // Taken before proposal_ is overwritten, so the added state can be compared afterwards.
    const bool wasAdded = proposal_.addedTaskId.has_value();
    proposal_ = proposal;
    rebuildDetails();
    // The mark pops only when the row is visible. A hidden row gets it without the motion.
    if (wasAdded != proposal_.addedTaskId.has_value())
        rebuildSide(isVisible());
}

void ProposedTaskRow::setBusy(bool busy)
{
    busy_ = busy;
    updateEnabled();
}

void ProposedTaskRow::setAdding(bool adding)
{
    adding_ = adding;
    updateEnabled();
}

QStringList ProposedTaskRow::metaItems() const { return metaItems_; }

void ProposedTaskRow::rebuildDetails()
{
    text_->setText(proposal_.text);
    // Renamed on every rebuild because the proposal's text may have changed.
    if (add_)
        add_->setAccessibleName(tr("Add task: %1").arg(proposal_.text));
    QLayout *flow = meta_->layout();
    // Takes and deletes every item and its widget until the layout is empty. The meta line is
    // always rebuilt from scratch.
    while (QLayoutItem *item = flow->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    metaItems_.clear();
    // A day reads as in every task row, overdue in red once past. Any other
    // due text is shown as the agent wrote it, on one line and cut short
    // (the whole of it in the tooltip); the task gets no day from it.
    const QString dueText = proposal_.dueDate.value_or(QString()).simplified();
    if (!dueText.isEmpty()) {
        // For a day, the overdue test compares the day text with DateISO::today() as strings.
        const bool day = DateISO::fromDayString(dueText).has_value();
        const QString shown = day ? dueText
                                  : QFontMetrics(Theme::interFont(11)).elidedText(dueText, Qt::ElideRight, dueTextWidth);
        auto *chip = new DueChip(shown, day && dueText < DateISO::today(), meta_);
        // The tooltip is added only when the text was cut. It is escaped so it shows literally.
        if (shown != dueText)
            chip->setToolTip(dueText.toHtmlEscaped());
        flow->addWidget(chip);
        // Records the shown text, so a cut due text appears cut here as well.
        metaItems_.append(QStringLiteral("due:") + shown);
    } else if (proposal_.today) {
        flow->addWidget(new MetaBit(QStringLiteral("sun.max"), tr("Today"), Theme::muted(), meta_));
        metaItems_.append(QStringLiteral("today"));
    }
    for (const QString &tag : proposal_.tags) {
        flow->addWidget(new TagChip(tag, {}, meta_));
        metaItems_.append(QStringLiteral("#") + tag);
    }
    // With no items the meta line is hidden, leaving no empty gap between text and description.
    meta_->setVisible(!metaItems_.isEmpty());
    description_->setText(proposal_.description);
    description_->setVisible(!proposal_.description.isEmpty());
    LayoutChain::refresh(meta_);
}

void ProposedTaskRow::rebuildSide(bool animate)
{
    // Both side widgets are deleted, and deleting a null one does nothing. The new widget is
    // appended to row_, after the details column.
    delete add_;
    add_ = nullptr;
    delete added_;
    added_ = nullptr;
    if (proposal_.addedTaskId) {
        added_ = makeAddedMark(this);
        row_->addWidget(added_, 0, Qt::AlignTop);
        if (animate)
            Motion::insert(added_, markTransition());
    } else {
        add_ = new SmallButton(tr("Add task"), QStringLiteral("plus"), false, this);
        // Each card's buttons read the same: the name says which task it adds.
        add_->setAccessibleName(tr("Add task: %1").arg(proposal_.text));
        // The click is only forwarded. Making the task is left to whoever handles addRequested.
        connect(add_, &QAbstractButton::clicked, this, &ProposedTaskRow::addRequested);
        row_->addWidget(add_, 0, Qt::AlignTop);
    }
    // Applies the current busy and adding flags to a freshly made button.
    updateEnabled();
    LayoutChain::refresh(this);
}

void ProposedTaskRow::updateEnabled()
{
    // Only the add button can be disabled; the Added mark is left as it is.
    if (add_)
        add_->setEnabled(!busy_ && !adding_);
}
