/*
 * Builds a task row as a widget: a TaskRowLayout holds the check box, a stack of the title over a
 * flowing meta line, and a strip holding the sun and trash buttons. What it shows comes from task_
 * through rebuild, which sets the box, the title and which buttons are visible, and can also call
 * rebuildMeta, which throws away the meta line's widgets and makes new ones from
 * TaskRowPainter::metaItems. setTask, setCompact and setHideTag each choose how much to rebuild,
 * and shownDay_ makes a new day rebuild the meta line. Clicks, menu entries and the box pass task_
 * to TaskCommands with actions_.
 */
#include "TaskRow.h"

#include "DateISO.h"
#include "DueChip.h"
#include "FlowLayout.h"
#include "MetaBit.h"
#include "Motion.h"
#include "Painting.h"
#include "PlainText.h"
#include "SymbolButton.h"
#include "SystemColor.h"
#include "TagChip.h"
#include "TaskActions.h"
#include "TaskCheck.h"
#include "TaskCommands.h"
#include "TaskRowLayout.h"
#include "TaskRowPainter.h"
#include "TaskTitle.h"
#include "Theme.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QSet>
#include <QVBoxLayout>

namespace {

// Uses the "TaskRow" context, the one tr() would use in this class, so these strings translate
// with the rest of the row.
QString text(const char *source) { return QCoreApplication::translate("TaskRow", source); }

// The fields the meta line is made of (the day aside).
bool sameMetaLine(const MTask &a, const MTask &b)
{
    // Only these fields are compared. A change to the title or to done alone keeps the chips, and
    // the caller adds the check on the day.
    return a.dueDate == b.dueDate && a.priority == b.priority && a.effort == b.effort && a.subtasks == b.subtasks
        && a.description == b.description && a.repeatRule == b.repeatRule && a.link == b.link && a.tags == b.tags;
}

} // namespace

// Initialisation follows the header's member order, and there hoverButtons_ comes before sun_ and
// trash_. The two buttons can be parented to it only because it is built first. Every child has
// this row as its parent, directly or through hoverButtons_.
TaskRow::TaskRow(TaskActions *actions, QWidget *parent)
    : QWidget(parent)
    , actions_(actions)
    , row_(new TaskRowLayout(this))
    , check_(new TaskCheck(this))
    , title_(new TaskTitle(this))
    , meta_(new QWidget(this))
    , hoverButtons_(new QWidget(this))
    , sun_(new SymbolButton(QStringLiteral("sun.max"), 12, {26, 26}, hoverButtons_))
    , trash_(new SymbolButton(QStringLiteral("trash"), 11, {26, 26}, hoverButtons_))
{
    // Asks Qt to repaint the row when the pointer enters or leaves it. enterEvent and leaveEvent
    // below turn that into setHovering.
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    row_->setSpacing(10);

    // The box keeps 3 pixels around it for its pop: that is its top padding.
    row_->addWidget(check_, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(5);
    texts->setContentsMargins(0, 0, 0, 0);
    texts->addWidget(title_);
    texts->addWidget(meta_);
    new FlowLayout(8, 4, meta_);
    // A stretch of 1 gives the texts all the width left over, which pushes the hover buttons to
    // the right edge.
    row_->addLayout(texts, 1);

    auto *buttons = new QHBoxLayout(hoverButtons_);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(2);
    buttons->addWidget(sun_, 0, Qt::AlignVCenter);
    buttons->addWidget(trash_, 0, Qt::AlignVCenter);
    row_->addWidget(hoverButtons_, 0, Qt::AlignTop);

    // The box runs onCheck, which only hands task_ on to TaskCommands. The box shows the new state
    // once the host sets the changed task.
    check_->setAction([this] { onCheck(); });
    connect(title_, &QAbstractButton::clicked, this, [this] {
        if (onOpen_)
            onOpen_(task_);
    });
    connect(sun_, &QAbstractButton::clicked, this, [this] { doToggleToday(); });
    connect(trash_, &QAbstractButton::clicked, this, [this] { doDelete(); });
    trash_->setToolTip(text("Delete"));
    // The title stays disabled until setOnOpen gives it a callable, so a row with no opener has a
    // title that takes no clicks.
    title_->setEnabled(false);
    // Builds once with a default task_, so the row has its padding and parts before any setTask.
    rebuild(DateISO::today());
}

const QList<std::pair<QString, QString>> &TaskRow::effortTable() { return TaskRowPainter::effortTable(); }

QString TaskRow::capitalizedWords(const QString &text) { return TaskRowPainter::capitalizedWords(text); }

void TaskRow::setTask(const MTask &task)
{
    setTask(task, DateISO::today());
}

void TaskRow::setTask(const MTask &task, const QString &today)
{
    const bool sameDay = shownDay_ == today;
    if (task == task_ && sameDay) {
        task_ = task;
        return;
    }
    // New chips are shown later, each one laying the whole list out again:
    // they are made only when what they show changed.
    const bool sameMeta = sameDay && sameMetaLine(task, task_);
    task_ = task;
    // For example, renaming a task on the same day leaves sameMeta true, and rebuild then only
    // invalidates the row layout and keeps every chip.
    rebuild(today, !sameMeta);
}

void TaskRow::setCompact(bool compact)
{
    if (compact_ == compact)
        return;
    compact_ = compact;
    // Compact changes the padding and hides the trash, so the whole row is rebuilt against the
    // current day.
    rebuild(DateISO::today());
}

void TaskRow::setHideTag(const std::optional<QString> &tag)
{
    if (hideTag_ == tag)
        return;
    hideTag_ = tag;
    // The hidden tag only changes which tags appear on the meta line, so nothing else is rebuilt.
    rebuildMeta(DateISO::today());
}

void TaskRow::setSelected(bool selected)
{
    if (selected_ == selected)
        return;
    selected_ = selected;
    // Animates the selectionOpacity property. Each step goes through setSelectionOpacity, which
    // repaints.
    Motion::animate(this, "selectionOpacity", selected ? 1.0 : 0.0, Motion::hoverEase());
}

void TaskRow::setSelectionOpacity(qreal value)
{
    selectionOpacity_ = value;
    update();
}

void TaskRow::setOnOpen(std::function<void(const MTask &)> onOpen)
{
    onOpen_ = std::move(onOpen);
    title_->setEnabled(bool(onOpen_));
}

void TaskRow::setHovering(bool hovering)
{
    if (hovering_ == hovering)
        return;
    hovering_ = hovering;
    updateHoverButtons();
}

bool TaskRow::markedForToday() const { return TaskCommands::markedForToday(task_); }

QStringList TaskRow::visibleTags() const { return TaskRowPainter::visibleTags(task_, hideTag_); }

bool TaskRow::hasMeta() const { return TaskRowPainter::hasMeta(task_, hideTag_); }

void TaskRow::rebuild(const QString &today, bool meta)
{
    shownDay_ = today;
    // The vertical padding is smaller in compact rows, and the same value is used above and below.
    const int padY = compact_ ? 7 : 10;
    row_->setContentsMargins(12, padY, 12, padY);
    check_->setDone(task_.done);
    title_->setTitle(task_.text, compact_, task_.done);
    // A done task hides the whole button strip. sunOpacity and trashOpacity report 0 for it as
    // well.
    hoverButtons_->setVisible(!task_.done);
    trash_->setVisible(!compact_);
    if (meta)
        rebuildMeta(today);
    else
        row_->invalidate();
    updateHoverButtons();
}

void TaskRow::rebuildMeta(const QString &today)
{
    QLayout *flow = meta_->layout();
    // Takes items from the front until the layout is empty, deleting each chip widget and then its
    // layout item.
    while (QLayoutItem *item = flow->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // A hidden meta widget takes no place in the stack, so a row with no meta shows the title
    // alone, without the stack's spacing under it.
    meta_->setVisible(hasMeta());
    auto add = [&](QWidget *w) { flow->addWidget(w); };

    // The chips are added in the order metaItems gives them, and that order is the order they flow
    // in.
    for (const TaskRowPainter::MetaItem &item : TaskRowPainter::metaItems(task_, hideTag_, today)) {
        switch (item.kind) {
        case TaskRowPainter::MetaItem::Kind::due:
            // The due item carries no date of its own, so the chip reads it from task_.
            add(new DueChip(*task_.dueDate, item.overdue, meta_));
            break;
        case TaskRowPainter::MetaItem::Kind::tag:
            add(new TagChip(item.text, {}, meta_));
            break;
        case TaskRowPainter::MetaItem::Kind::bit: {
            auto *bit = new MetaBit(item.icon, item.text, item.tint, meta_);
            // A tooltip is set only when there is text, and it is passed through PlainText first.
            if (!item.toolTip.isEmpty())
                bit->setToolTip(PlainText::toolTip(item.toolTip));
            add(bit);
            break;
        }
        }
    }
    flow->invalidate();
    // The row's remembered heights go with the chips they were measured with.
    row_->invalidate();
    // Lets the parent layout know that the row's size hint may have changed with its new chips.
    updateGeometry();
}

QList<QWidget *> TaskRow::metaItems() const
{
    QList<QWidget *> items;
    QLayout *flow = meta_->layout();
    for (int i = 0; i < flow->count(); ++i)
        if (QWidget *w = flow->itemAt(i)->widget())
            items.append(w);
    return items;
}

void TaskRow::updateHoverButtons()
{
    const bool today = markedForToday();
    // The buttons are held as HandButton but were built as SymbolButton in the constructor, which
    // is what makes this cast hold.
    auto *sun = static_cast<SymbolButton *>(sun_);
    sun->setSymbol(today ? QStringLiteral("sun.max.fill") : QStringLiteral("sun.max"),
                   today ? SystemColor::orange() : Theme::muted());
    sun->setToolTip(today ? text("Remove from Today") : text("Do today"));
    // A task marked for today keeps its filled sun even without hover, while the trash shows only
    // on hover.
    sun->setVisibleOpacity(hovering_ || today ? 1 : 0);
    auto *trash = static_cast<SymbolButton *>(trash_);
    trash->setSymbol(QStringLiteral("trash"), Theme::muted());
    trash->setVisibleOpacity(hovering_ ? 1 : 0);
}

qreal TaskRow::sunOpacity() const
{
    // A done row has its buttons hidden, so it reports 0 whatever opacity the button last had.
    return task_.done ? 0 : static_cast<SymbolButton *>(sun_)->visibleOpacity();
}

qreal TaskRow::trashOpacity() const
{
    return task_.done || compact_ ? 0 : static_cast<SymbolButton *>(trash_)->visibleOpacity();
}

QMenu *TaskRow::buildContextMenu(QWidget *parent) { return TaskCommands::contextMenu(actions_, task_, parent); }

void TaskRow::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = buildContextMenu(this);
    // The menu's parent is this row, so it would otherwise live as long as the row does. With this
    // attribute, closing the non-blocking popup deletes it.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void TaskRow::enterEvent(QEnterEvent *event)
{
    setHovering(true);
    QWidget::enterEvent(event);
}

void TaskRow::leaveEvent(QEvent *event)
{
    setHovering(false);
    QWidget::leaveEvent(event);
}

void TaskRow::paintEvent(QPaintEvent *)
{
    // The selection fill is all this widget paints itself, so there is nothing to draw at zero
    // opacity.
    if (selectionOpacity_ <= 0)
        return;
    QPainter p(this);
    QColor fill = Theme::accent();
    // The fill's alpha is 0.07 times the opacity clamped to 0..1, so halfway through the fade, at
    // 0.5, it is 0.035.
    fill.setAlphaF(float(0.07 * qBound<qreal>(0, selectionOpacity_, 1)));
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawPath(Painting::roundedRect(rect(), 6));
}

// Each handler passes task_ as the row last received it, so the store sees the row's record,
// counters included.
void TaskRow::onCheck() { TaskCommands::toggleDone(actions_, task_); }

void TaskRow::doToggleToday() { TaskCommands::toggleToday(actions_, task_); }

void TaskRow::doDelete() { TaskCommands::remove(actions_, task_); }
