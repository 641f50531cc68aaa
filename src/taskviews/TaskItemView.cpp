#include "TaskItemView.h"

#include "DateISO.h"
#include "AccessibleAlert.h"
#include "KeyedRows.h"
#include "Motion.h"
#include "SectionCard.h"
#include "TaskCommands.h"
#include "TaskItemModel.h"
#include "TaskListLayout.h"
#include "Theme.h"

#include <QAccessible>
#include <QApplication>
#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QScopedValueRollback>
#include <QToolTip>
#include <QVariantAnimation>

#include <algorithm>

// Defined with the list's accessible interface (TaskItemAccessible).
void installTaskItemAccessible();

namespace {

// A card's shadow below its bottom edge.
constexpr int shadowSpace = 2;
// More rows than this coming at once show at once.
constexpr int fewRows = 3;
constexpr qreal focusRingWidth = 2;
// More rows than this coming or going are told as a new list.
constexpr int manyToldRows = 32;
// More rows than this coming with new sections show at once.
constexpr int manyEnteringRows = 12;

enum Curve { hoverCurve, checkCurve, listCurve };

Motion::Curve curveOf(int curve)
{
    switch (curve) {
    case checkCurve:
        return Motion::checkSpring();
    case listCurve:
        return Motion::listSpring();
    default:
        return Motion::hoverEase();
    }
}

} // namespace

TaskItemView::TaskItemView(TaskActions *actions, QWidget *parent) : QAbstractItemView(parent), actions_(actions)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setMouseTracking(true);
    // One selected task, kept as the current index of the selection model;
    // clicks and keys set it through setSelectedKey, not the base's handlers.
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The list can hold the keyboard focus; the window's key handling runs
    // its commands.
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setAttribute(Qt::WA_Hover);
    installTaskItemAccessible();
    delegate_ = new TaskRowDelegate(this);
    setItemDelegate(delegate_);
    layout_.setDelegate(delegate_);
    connect(delegate_, &TaskRowDelegate::clicked, this, &TaskItemView::clickRow);
    keyed_ = new KeyedRows(this);
    keyed_->placeWidget = [this](QWidget *editor, int row) {
        delegate_->updateEditorGeometry(editor, rowOption(row, itemRect(row)), model_->index(row));
    };
    // Its row is gone.
    keyed_->dropWidget = [this](QWidget *editor) { delegate_->destroyEditor(editor, {}); };
    keyed_->keyRect = [this](int row) {
        return model_->item(row).kind == TaskItem::Kind::tab ? tabRect(row) : itemRect(row).adjusted(0, 1, 0, 0);
    };
    keyed_->keyName = [this](int row) {
        const TaskItem &item = model_->item(row);
        return item.kind == TaskItem::Kind::tab ? item.label : addRowName(row);
    };
    keyed_->onPress = [this](const QString &key) { pressRow(key); };
}

TaskItemView::~TaskItemView()
{
    for (const auto *motions : {&rowMotion_, &cardMotion_})
        for (const RowMotion &motion : *motions)
            for (const QPointer<QVariantAnimation> &animation : motion.running)
                if (animation)
                    animation->stop();
}

void TaskItemView::setItemModel(TaskItemModel *model)
{
    model_ = model;
    layout_.setModel(model);
    keyed_->setModel(model);
    setModel(model);
    // Rows that come, go or move are laid out and drawn once the whole change
    // is in. What runs in between (an animation's first step) may lay the
    // rows out already; the change still owes the host its new height and
    // the screen its new rows.
    connect(model, &QAbstractItemModel::layoutChanged, this, [this] {
        layout_.invalidate();
        owed_ = true;
    });
    connect(model, &QAbstractItemModel::rowsRemoved, this, [this] {
        layout_.invalidate();
        owed_ = true;
    });
    connect(model, &QAbstractItemModel::modelReset, this, [this] {
        layout_.invalidate();
        owed_ = true;
        shownCounts_.clear();
        noteCounts(0, model_->rowCount() - 1);
    });
    connect(model, &TaskItemModel::itemsApplied, this, [this] {
        const TaskItemModel::Change &change = model_->lastChange();
        for (const QString &key : change.changedKeys)
            layout_.changed(key, model_->item(model_->rowOf(key)));
        if (change.inserted > 0 && change.inserted + change.removed + change.moved <= fewRows && isVisible()) {
            // Task rows new to the list come in.
            for (const TaskItem &item : model_->items())
                if (item.kind == TaskItem::Kind::task && layout_.isNew(item.key))
                    animate(Channel::enter, item.key, 0, 1, listCurve);
        }
        if (owed_)
            pressed_ = Hit{}; // its row may have moved: the press is let go
        // A section or two coming in a small change play their cards' entry.
        if (!change.reset && enteringGroups_.size() <= 2 && change.inserted <= manyEnteringRows && isVisible())
            for (const QString &group : std::as_const(enteringGroups_))
                animate(Channel::group, group, 0, 1, listCurve);
        enteringGroups_.clear();
        if (std::exchange(owed_, false) || layout_.dirty())
            invalidate();
        if (change.removed > 0 || change.reset)
            layout_.setAsideGoneRows();
        playLeaving();
        tellChange(change);
        syncCurrent();
        followStillPointer();
        Q_EMIT itemsApplied();
    });
    invalidate();
}

void TaskItemView::setCompact(bool compact)
{
    delegate_->setCompact(compact);
    layout_.forgetAll();
    invalidate();
}

void TaskItemView::invalidate()
{
    layout_.invalidate();
    // The host lays itself out again only when the list's height changed.
    if (isVisible()) {
        relayout();
        if (layout_.total() != height())
            updateGeometry();
    } else {
        updateGeometry();
    }
    viewport()->update();
    keyed_->place();
}

bool TaskItemView::divided(int row) const
{
    relayout();
    return layout_.divided(row);
}

void TaskItemView::relayout() const
{
    const int rows = model_ ? model_->rowCount() : 0;
    // Rows on their way out keep a closing space before the row after them.
    QHash<int, int> leaving;
    for (const Ghost &ghost : ghosts_) {
        const int at = ghost.anchor.isEmpty() ? rows : model_->rowOf(ghost.anchor);
        if (at >= 0)
            leaving[at] += ghost.space();
    }
    delegate_->setOpenable(bool(onOpen));
    layout_.lay(viewport()->width(), DateISO::today(), leaving);
}

int TaskItemView::contentHeight() const
{
    // A hidden view keeps its last height: before its first layout it has a
    // width it will not be shown at, and measuring every row there would be
    // thrown away. Showing asks the layout again (showEvent).
    if (isVisible())
        relayout();
    return layout_.total();
}

QRect TaskItemView::itemRect(int row) const
{
    relayout();
    if (!model_ || row < 0 || row >= model_->rowCount())
        return {};
    return layout_.rect(row);
}

QRect TaskItemView::itemRect(const QString &key) const { return model_ ? itemRect(model_->rowOf(key)) : QRect(); }

int TaskItemView::rowAt(int y) const
{
    relayout();
    return model_ ? layout_.rowAt(y) : -1;
}

const TaskRowPainter *TaskItemView::taskPainter(const QString &key) const
{
    const int row = model_ ? model_->rowOf(key) : -1;
    if (row < 0)
        return nullptr;
    delegate_->setOpenable(bool(onOpen));
    return delegate_->painterFor(model_->index(row));
}

qreal TaskItemView::value(const QString &channel, const QString &key) const
{
    static const QHash<QString, Channel> channels{
        {QStringLiteral("selection"), Channel::selection}, {QStringLiteral("done"), Channel::done},
        {QStringLiteral("pop"), Channel::pop},             {QStringLiteral("enter"), Channel::enter},
        {QStringLiteral("chevron"), Channel::chevron},     {QStringLiteral("roll"), Channel::roll},
        {QStringLiteral("group"), Channel::group}};
    const auto it = channels.constFind(channel);
    return it != channels.cend() ? value(*it, key) : 1;
}

const std::optional<qreal> &TaskItemView::moving(Channel channel, const QString &key) const
{
    static const std::optional<qreal> resting;
    const QHash<QString, RowMotion> &motions = channel == Channel::group ? cardMotion_ : rowMotion_;
    const auto it = motions.constFind(key);
    return it != motions.cend() ? it->value[int(channel)] : resting;
}

qreal TaskItemView::value(Channel channel, const QString &key) const
{
    if (const std::optional<qreal> &now = moving(channel, key))
        return *now;
    const int row = model_ ? model_->rowOf(key) : -1;
    const TaskItem *item = row >= 0 ? &model_->item(row) : nullptr;
    switch (channel) {
    case Channel::selection:
        return selected_ && *selected_ == key ? 1 : 0;
    case Channel::done:
        return item && item->task && item->task->done ? 1 : 0;
    case Channel::chevron:
        return item && item->collapsed ? -90 : 0;
    default:
        return 1;
    }
}

bool TaskItemView::RowMotion::idle() const
{
    return std::none_of(value.cbegin(), value.cend(), [](const std::optional<qreal> &v) { return v.has_value(); })
        && std::none_of(running.cbegin(), running.cend(), [](const QPointer<QVariantAnimation> &a) { return !a.isNull(); });
}

TaskRowPainter::State TaskItemView::taskState(const QString &key) const
{
    TaskRowPainter::State state;
    state.hovering = hovered_ == key;
    state.checkHovered = state.hovering && checkHovered_;
    state.selection = value(Channel::selection, key);
    state.doneness = value(Channel::done, key);
    state.pop = value(Channel::pop, key);
    if (pressed_.row >= 0 && model_ && pressed_.row == model_->rowOf(key))
        state.pressed = pressed_.part;
    return state;
}

void TaskItemView::animate(Channel channel, const QString &key, qreal from, qreal to, int curve)
{
    // A group's channel moves a whole card, which no one row key names.
    const bool card = channel == Channel::group;
    QHash<QString, RowMotion> &motions = card ? cardMotion_ : rowMotion_;
    const int c = int(channel);
    if (auto it = motions.find(key); it != motions.end())
        if (QPointer<QVariantAnimation> earlier = std::exchange(it->running[c], nullptr))
            earlier->stop();
    const auto repaint = [this, key, card] {
        if (card)
            viewport()->update();
        else
            updateKey(key);
    };
    QVariantAnimation *animation = Motion::drive(
        this, curveOf(curve),
        [this, &motions, key, c, from, to, repaint](qreal t) {
            motions[key].value[c] = from + (to - from) * t;
            repaint();
        },
        [this, &motions, key, c, repaint] {
            if (auto it = motions.find(key); it != motions.end()) {
                it->value[c].reset();
                it->running[c] = nullptr;
                if (it->idle())
                    motions.erase(it);
            }
            repaint();
        });
    if (animation)
        motions[key].running[c] = animation;
}

void TaskItemView::updateKey(const QString &key)
{
    const int row = model_ ? model_->rowOf(key) : -1;
    if (row < 0)
        return;
    const TaskItem &item = model_->item(row);
    if (!TaskListLayout::inCard(item) && item.kind != TaskItem::Kind::tab) {
        viewport()->update(itemRect(row).adjusted(0, -itemRect(row).height(), 0, 0));
        return;
    }
    viewport()->update(itemRect(row).adjusted(-1, -itemRect(row).height(), 1, 0));
}

void TaskItemView::playGroupEntry(const QString &group)
{
    animate(Channel::group, group, 0, 1, listCurve);
    viewport()->update();
}

void TaskItemView::setSelectedKey(const std::optional<QString> &key)
{
    if (key == selected_)
        return;
    const std::optional<QString> before = selected_;
    selected_ = key;
    if (before)
        animate(Channel::selection, *before, value(Channel::selection, *before) > 0 ? 1 : 0, 0, hoverCurve);
    if (key)
        animate(Channel::selection, *key, 0, 1, hoverCurve);
    syncCurrent();
    // A selection moved by other than the pointer is the keyboard's: the
    // ring shows where it went.
    if (hasFocus() && !pointerSelecting_)
        ringShown_ = true;
    if (hasFocus())
        viewport()->update(); // the focus ring moves with the selection
    if (key && model_) {
        const int row = model_->rowOf(*key);
        tellAccessibility(row, QAccessible::Selection);
        if (hasFocus())
            tellAccessibility(row, QAccessible::Focus);
    }
}

void TaskItemView::syncCurrent()
{
    QItemSelectionModel *selection = selectionModel();
    if (!selection || !model_)
        return;
    const int row = selected_ ? model_->rowOf(*selected_) : -1;
    const QModelIndex index = row >= 0 ? model_->index(row) : QModelIndex();
    if (index == selection->currentIndex() && (!index.isValid() || selection->isSelected(index)))
        return;
    // Told to assistive technology by setSelectedKey itself, once.
    const QSignalBlocker quiet(selection);
    if (index.isValid())
        selection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    else
        selection->clear();
}

void TaskItemView::tellChange(const TaskItemModel::Change &change)
{
    const QStringList coming = std::exchange(comingKeys_, {});
    const int going = std::exchange(goingRows_, 0);
    if (!QAccessible::isActive())
        return;
    const auto tell = [this](const QStringList &keys, int type) {
        for (const QString &key : keys)
            tellAccessibility(model_->rowOf(key), type);
    };
    if (change.reset || coming.size() > manyToldRows || going > manyToldRows) {
        // A new list: one notice that the rows changed, not one per row.
        QAccessibleTableModelChangeEvent event(this, QAccessibleTableModelChangeEvent::ModelReset);
        QAccessible::updateAccessibility(&event);
        if (!coming.isEmpty() || going > 0 || change.reset) {
            // What a reader follows of a list: its children changed.
            QAccessibleEvent reorder(this, QAccessible::ObjectCreated);
            reorder.setChild(0);
            if (model_->rowCount() > 0)
                QAccessible::updateAccessibility(&reorder);
        }
        return;
    }
    tell(coming, QAccessible::ObjectCreated);
    tell(change.renamed, QAccessible::NameChanged);
    for (const QString &key : change.rechecked) {
        QAccessible::State states;
        states.checked = true;
        QAccessibleStateChangeEvent event(this, states);
        event.setChild(model_->rowOf(key));
        QAccessible::updateAccessibility(&event);
    }
    for (const QString &key : change.reopened) {
        QAccessible::State states;
        states.expanded = true;
        states.collapsed = true;
        QAccessibleStateChangeEvent event(this, states);
        event.setChild(model_->rowOf(key));
        QAccessible::updateAccessibility(&event);
    }
}

void TaskItemView::tellAccessibility(int row, int type) const
{
    if (!QAccessible::isActive() || !model_ || row < 0)
        return;
    QAccessibleEvent event(const_cast<TaskItemView *>(this), QAccessible::Event(type));
    event.setChild(row);
    QAccessible::updateAccessibility(&event);
}

void TaskItemView::pressRow(const QString &key)
{
    const int row = model_ ? model_->rowOf(key) : -1;
    if (row < 0)
        return;
    // Copies: a callback may change the model under the item.
    const TaskItem item = model_->item(row);
    switch (item.kind) {
    case TaskItem::Kind::task:
        if (!item.task->done)
            expectCompletion(item.key);
        TaskCommands::toggleDone(actions_, MTask(*item.task));
        break;
    case TaskItem::Kind::tab:
        if (item.toggles && onToggle)
            onToggle(item.group);
        break;
    case TaskItem::Kind::addRow:
        if (onAddRow)
            onAddRow(item.group);
        break;
    default:
        break;
    }
}

void TaskItemView::expectCompletion(const QString &key)
{
    const int row = model_ ? model_->rowOf(key) : -1;
    if (row < 0 || model_->item(row).kind != TaskItem::Kind::task)
        return;
    // A few at most: each goes with its row or its check.
    if (completing_.size() >= fewRows)
        completing_.clear();
    completing_.insert(key, model_->item(row).task->text.left(toldTitle).simplified());
}

void TaskItemView::tell(const QString &text)
{
    if (!QAccessible::isActive())
        return;
    if (told_) {
        told_->setText(text);
        AccessibleAlert::announce(told_);
        return;
    }
    // Read, not seen: a reader speaks an alert as it shows, the first time
    // as it is first shown. It sits beside the list: the list's own
    // children are its rows.
    told_ = new QLabel(parentWidget() ? parentWidget() : this);
    AccessibleAlert::mark(told_);
    told_->setFixedSize(0, 0);
    told_->setText(text);
    told_->show();
}

void TaskItemView::selectRow(const QString &key)
{
    const int row = model_ ? model_->rowOf(key) : -1;
    if (row >= 0 && model_->item(row).kind == TaskItem::Kind::task && onSelect)
        onSelect(key);
}

std::optional<QString> TaskItemView::keyedAddRow() const { return keyed_->keyedAddRow(); }

std::optional<QString> TaskItemView::keyedRow() const { return keyed_->keyedRow(); }

bool TaskItemView::edit(const QModelIndex &index, EditTrigger trigger, QEvent *)
{
    if (!model_ || !index.isValid() || (trigger != AllEditTriggers && !(editTriggers() & trigger)))
        return false;
    const int row = index.row();
    const QString key = model_->item(row).key;
    QWidget *editor = keyed_->widget(key);
    if (!editor) {
        editor = delegate_->createEditor(viewport(), rowOption(row, itemRect(row)), index);
        if (!editor)
            return false;
        keyed_->setWidget(key, editor);
    }
    delegate_->setEditorData(editor, index);
    editor->show();
    return true;
}

QWidget *TaskItemView::rowEditor(const QString &key) const { return keyed_->widget(key); }

bool TaskItemView::focusNextPrevChild(bool next)
{
    const std::optional<QString> keyed = keyedRow();
    if (hasFocus() || keyed) {
        const int from = keyed ? model_->rowOf(*keyed) : -1;
        if (const int to = keyed_->nextStop(from, next); to >= 0) {
            keyed_->key(model_->item(to).key, next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
        if (!next && keyed) {
            // Back from the first add row to the list's rows.
            setFocus(Qt::OtherFocusReason);
            return true;
        }
    }
    return QAbstractItemView::focusNextPrevChild(next);
}

void TaskItemView::focusInEvent(QFocusEvent *event)
{
    QAbstractItemView::focusInEvent(event);
    // The ring shows when the keyboard brought the focus or acts in the
    // list; a click or the window coming up shows none until then.
    const Qt::FocusReason reason = event->reason();
    ringShown_ = reason != Qt::MouseFocusReason && reason != Qt::ActiveWindowFocusReason
        && reason != Qt::PopupFocusReason;
    viewport()->update();
    // Shift+Tab from after the list lands on its last add row first.
    if (event->reason() == Qt::BacktabFocusReason) {
        if (const int last = keyed_->nextStop(model_ ? model_->rowCount() : -1, false); last >= 0) {
            keyed_->key(model_->item(last).key, Qt::BacktabFocusReason);
            return;
        }
    }
    if (selected_ && model_)
        tellAccessibility(model_->rowOf(*selected_), QAccessible::Focus);
}

QSize TaskItemView::sizeHint() const { return {320, contentHeight()}; }

QSize TaskItemView::minimumSizeHint() const { return {0, contentHeight()}; }

void TaskItemView::updateGeometries()
{
    // No scroll bars to set up: the host scrolls.
}

void TaskItemView::showEvent(QShowEvent *event)
{
    QAbstractItemView::showEvent(event);
    updateGeometry();
}

void TaskItemView::resizeEvent(QResizeEvent *event)
{
    QAbstractItemView::resizeEvent(event);
    if (viewport()->width() != layout_.width()) {
        const int before = layout_.total();
        relayout();
        if (layout_.total() != before)
            updateGeometry();
        keyed_->place();
    }
}

QRect TaskItemView::cardRect(int firstRow, int lastRow) const
{
    const int top = layout_.slotTop(firstRow) - 1; // under the tab's bottom edge
    const int bottom = layout_.slotBottom(lastRow) - shadowSpace;
    return QRect(0, top, layout_.width(), bottom - top);
}

void TaskItemView::paintEvent(QPaintEvent *event)
{
    if (!model_)
        return;
    relayout();
    const QRect exposed = event->rect();
    QPainter p(viewport());
    p.setClipRect(exposed);
    if (model_->rowCount() > 0) {
        const auto [first, last] = layout_.rowsCrossing(exposed.top(), exposed.bottom());
        paintRows(p, exposed, first, last);
    }
    paintGhosts(p, exposed);

    // The focused list rings the row the keyboard acts on: the ring stands
    // out from the row far more than the selection's light fill does.
    if (hasFocus() && ringShown_) {
        if (const int row = focusRow(); row >= 0 && itemRect(row).intersects(exposed)) {
            QRect rect = itemRect(row);
            if (layout_.divided(row))
                rect.setTop(rect.top() + 1);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(QPen(Theme::accent(), focusRingWidth));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(QRectF(rect).adjusted(2, 2, -2, -2), 6, 6);
        }
    }
}

QTransform TaskItemView::groupMotion(const QString &group, qreal entry) const
{
    // A card opening comes in from its top edge, by its own height, and grows
    // to its size about its anchor (the top's middle).
    QTransform motion;
    if (entry >= 1)
        return motion;
    const std::optional<std::pair<int, int>> extent = layout_.foundCard(group);
    if (!extent)
        return motion;
    const Motion::Transition card = Motion::cardTransition();
    const qreal top = layout_.slotTop(extent->first);
    const qreal height = layout_.slotBottom(extent->second) - top;
    const qreal scale = card.insertScale + (1 - card.insertScale) * qBound<qreal>(0, entry, 1);
    const QPointF anchor(layout_.width() * card.insertAnchor.x(), top + height * card.insertAnchor.y());
    const qreal rise = card.insertMove ? (1 - entry) * height : 0;
    motion.translate(anchor.x(), anchor.y() - rise);
    motion.scale(scale, scale);
    motion.translate(-anchor.x(), -anchor.y());
    return motion;
}

QRect TaskItemView::cardArea(const std::pair<int, int> &extent) const
{
    const QRect card = cardRect(extent.first, extent.second);
    return QRect(0, card.top(), layout_.width(), layout_.slotBottom(extent.second) - card.top());
}

void TaskItemView::paintCard(QPainter &p, const QString &group, const std::pair<int, int> &extent,
                             const QRect &exposed) const
{
    QRectF card = cardRect(extent.first, extent.second);
    // A card taller than what is exposed is drawn from just above to just
    // below it: its far corners and shadow are off the clip anyway, and the
    // rasteriser need not walk a card thousands of rows long.
    constexpr int reach = 32;
    if (card.top() < exposed.top() - reach)
        card.setTop(exposed.top() - reach);
    if (card.bottom() > exposed.bottom() + reach)
        card.setBottom(exposed.bottom() + reach);
    const qreal entry = value(Channel::group, group);
    p.save();
    p.setOpacity(qBound<qreal>(0, entry, 1));
    p.setTransform(groupMotion(group, entry), true);
    p.setRenderHint(QPainter::Antialiasing);
    SectionCard::paintCard(p, card);
    p.restore();
}

void TaskItemView::paintEntering(QPainter &p, const QString &group, const std::pair<int, int> &extent,
                                 const QRect &exposed, const QString &today) const
{
    // The card moves in from above within its own area, as a row entering
    // does within its slot: drawn over no tab or card above it.
    const QRect area = cardArea(extent).intersected(exposed);
    if (area.isEmpty())
        return;
    // What of the card shows there, where it is laid out.
    const QRect source = groupMotion(group, value(Channel::group, group)).inverted().mapRect(area);
    p.save();
    p.setClipRect(area, Qt::IntersectClip);
    paintCard(p, group, extent, source);
    const QList<int> &tops = layout_.tops();
    const auto begin = tops.cbegin() + extent.first, end = tops.cbegin() + extent.second + 1;
    const int first = std::max(extent.first, int(std::upper_bound(begin, end, source.top()) - tops.cbegin()) - 1);
    const int last = std::min(extent.second, int(std::upper_bound(begin, end, source.bottom()) - tops.cbegin()));
    for (int row = first; row <= last; ++row)
        paintItem(p, row, itemRect(row), today);
    p.restore();
}

void TaskItemView::paintRows(QPainter &p, const QRect &exposed, int first, int last) const
{
    const QString today = DateISO::today();
    // The cards under the rows, each from its first card row to its last
    // (found by walking from the rows). A card coming in is drawn with its
    // rows on its own.
    QString group;
    QStringList entering;
    for (int row = first; row <= last; ++row) {
        const TaskItem &item = model_->item(row);
        if (!TaskListLayout::inCard(item) || item.group == group)
            continue;
        group = item.group;
        const std::pair<int, int> extent = layout_.cardOf(row);
        if (moving(Channel::group, group)) {
            entering.append(group);
            paintEntering(p, group, extent, exposed, today);
        } else {
            paintCard(p, group, extent, exposed);
        }
    }
    for (int row = first; row <= last; ++row)
        if (const TaskItem &item = model_->item(row); entering.isEmpty() || !TaskListLayout::inCard(item)
                                                      || !entering.contains(item.group))
            paintItem(p, row, itemRect(row), today);
}

TaskRowDelegate::RowOption TaskItemView::rowOption(int row, const QRect &rect, const QString &today) const
{
    const TaskItem &item = model_->item(row);
    TaskRowDelegate::RowOption option;
    option.rect = rect;
    option.today = today;
    option.divided = layout_.divided(row);
    switch (item.kind) {
    case TaskItem::Kind::task:
        option.task = taskState(item.key);
        option.enter = value(Channel::enter, item.key);
        break;
    case TaskItem::Kind::tab: {
        option.pressed = pressed_.row == row;
        const auto motion = rowMotion_.constFind(item.key);
        option.rollingFrom = motion != rowMotion_.cend() ? motion->rollingFrom.value_or(item.count) : item.count;
        option.roll = value(Channel::roll, item.key);
        option.chevron = value(Channel::chevron, item.key);
        break;
    }
    case TaskItem::Kind::addRow: {
        option.pressed = pressed_.row == row;
        option.editorShown = keyed_->widgetShown(item.key);
        break;
    }
    case TaskItem::Kind::heading:
        break;
    }
    return option;
}

void TaskItemView::paintItem(QPainter &p, int row, const QRect &rect, const QString &today) const
{
    const TaskItem &item = model_->item(row);
    p.save();
    if (TaskListLayout::inCard(item)) {
        const qreal entry = value(Channel::group, item.group);
        p.setOpacity(qBound<qreal>(0, entry, 1));
        p.setTransform(groupMotion(item.group, entry), true);
    }
    delegate_->setOpenable(bool(onOpen));
    delegate_->paint(&p, rowOption(row, rect, today), model_->index(row));
    p.restore();
}

QRect TaskItemView::tabRect(int row) const { return TaskRowDelegate::tabRect(model_->item(row), itemRect(row)); }

QString TaskItemView::addRowName(int row) const
{
    // Named by its section, whose tab leads the rows of its group.
    const QString &group = model_->item(row).group;
    for (int r = row - 1; r >= 0 && model_->item(r).group == group; --r)
        if (model_->item(r).kind == TaskItem::Kind::tab)
            return tr("Add task to %1").arg(model_->item(r).label);
    return tr("Add task");
}

TaskItemView::Hit TaskItemView::hitAt(const QPoint &point) const
{
    Hit hit;
    hit.row = rowAt(point.y());
    if (hit.row < 0)
        return hit;
    delegate_->setOpenable(bool(onOpen));
    const TaskRowDelegate::Hit on = delegate_->hitAt(rowOption(hit.row, itemRect(hit.row)), model_->index(hit.row), point);
    if (!on.row)
        hit.row = -1;
    hit.part = on.part;
    return hit;
}

void TaskItemView::setHovered(const std::optional<QString> &key, bool checkHovered)
{
    if (key == hovered_ && checkHovered == checkHovered_)
        return;
    if (hovered_)
        updateKey(*hovered_);
    hovered_ = key;
    checkHovered_ = checkHovered;
    if (hovered_)
        updateKey(*hovered_);
}

void TaskItemView::mouseMoveEvent(QMouseEvent *event) { followPointer(event->position().toPoint()); }

void TaskItemView::followPointer(const std::optional<QPoint> &point)
{
    const int row = point ? rowAt(point->y()) : -1;
    std::optional<QString> key;
    if (row >= 0 && model_->item(row).kind == TaskItem::Kind::task)
        key = model_->item(row).key;
    // The row under the pointer is hovered first: its buttons show, and a
    // hit can land on them.
    setHovered(key, key && hovered_ == key && checkHovered_);
    const Hit hit = point ? hitAt(*point) : Hit{};
    bool hand = false;
    if (hit.row >= 0) {
        const TaskItem &item = model_->item(hit.row);
        if (item.kind == TaskItem::Kind::task) {
            // A title without an open action is inert: no hand over it.
            hand = hit.part == TaskRowPainter::Part::check || (hit.part == TaskRowPainter::Part::title && onOpen)
                || hit.part == TaskRowPainter::Part::sun || hit.part == TaskRowPainter::Part::trash;
        } else {
            hand = (item.kind == TaskItem::Kind::tab && item.toggles) || item.kind == TaskItem::Kind::addRow;
        }
    }
    setHovered(key, hit.part == TaskRowPainter::Part::check);
    if (hand)
        viewport()->setCursor(Qt::PointingHandCursor);
    else
        viewport()->unsetCursor();
}

void TaskItemView::followStillPointer()
{
    // Rows that came, went or scrolled under a pointer that did not move:
    // the hover and the cursor follow what is under it now.
    const QPoint global = QCursor::pos();
    const QWidget *under = isVisible() ? QApplication::widgetAt(global) : nullptr;
    if (under && (under == viewport() || viewport()->isAncestorOf(under)))
        followPointer(viewport()->mapFromGlobal(global));
    else if (hovered_ || viewport()->testAttribute(Qt::WA_SetCursor))
        followPointer(std::nullopt);
}

void TaskItemView::moveEvent(QMoveEvent *event)
{
    QAbstractItemView::moveEvent(event);
    // The host's scroll area scrolls the list by moving it.
    followStillPointer();
}

void TaskItemView::leaveEvent(QEvent *event)
{
    setHovered(std::nullopt, false);
    QAbstractItemView::leaveEvent(event);
}

void TaskItemView::mousePressEvent(QMouseEvent *event)
{
    pressed_ = event->button() == Qt::LeftButton ? hitAt(event->position().toPoint()) : Hit{};
    if (pressed_.row >= 0)
        updateKey(model_->item(pressed_.row).key); // drawn pressed
    if (focusPolicy() & Qt::ClickFocus)
        setFocus(Qt::MouseFocusReason);
    ringShown_ = false;
    viewport()->update();
    event->accept();
}

void TaskItemView::mouseDoubleClickEvent(QMouseEvent *event) { mousePressEvent(event); }

void TaskItemView::mouseReleaseEvent(QMouseEvent *event)
{
    const Hit pressed = std::exchange(pressed_, Hit{});
    if (pressed.row >= 0)
        updateKey(model_->item(pressed.row).key); // drawn at rest again
    if (event->button() != Qt::LeftButton || pressed.row < 0)
        return;
    const Hit hit = hitAt(event->position().toPoint());
    if (hit.row != pressed.row)
        return;
    TaskRowDelegate::RowOption option = rowOption(hit.row, itemRect(hit.row));
    option.task.pressed = pressed.part;
    delegate_->editorEvent(event, model_, option, model_->index(hit.row));
}

void TaskItemView::clickRow(const QModelIndex &index, TaskRowPainter::Part part)
{
    if (!index.isValid() || !model_)
        return;
    // Copies: a callback may change the model under the item.
    const TaskItem item = model_->item(index.row());
    if (item.kind != TaskItem::Kind::task) {
        pressRow(item.key);
        return;
    }
    const MTask task = *item.task;
    switch (part) {
    case TaskRowPainter::Part::check:
        if (!task.done)
            expectCompletion(item.key);
        TaskCommands::toggleDone(actions_, task);
        break;
    case TaskRowPainter::Part::sun:
        TaskCommands::toggleToday(actions_, task);
        break;
    case TaskRowPainter::Part::trash:
        TaskCommands::remove(actions_, task);
        break;
    case TaskRowPainter::Part::title:
        if (onOpen)
            onOpen(task);
        break;
    default:
        break;
    }
    if (onSelect) {
        const QScopedValueRollback pointer(pointerSelecting_, true);
        onSelect(item.key);
    }
}

QMenu *TaskItemView::contextMenuFor(const QString &key, QWidget *parent) const
{
    const int row = model_ ? model_->rowOf(key) : -1;
    if (row < 0 || model_->item(row).kind != TaskItem::Kind::task)
        return nullptr;
    return TaskCommands::contextMenu(actions_, *model_->item(row).task, parent);
}

bool TaskItemView::openContextMenuAtSelection()
{
    const int row = selected_ && model_ ? model_->rowOf(*selected_) : -1;
    QMenu *menu = row >= 0 ? contextMenuFor(*selected_, this) : nullptr;
    if (!menu)
        return false;
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // Where the row's title starts, at its middle: where a click on the
    // title would open it.
    const QRect rect = itemRect(row);
    menu->popup(viewport()->mapToGlobal(
        QPoint(rect.left() + TaskRowPainter::padX + TaskRowPainter::checkBox + 10, rect.center().y())));
    return true;
}

void TaskItemView::contextMenuEvent(QContextMenuEvent *event)
{
    if (event->reason() == QContextMenuEvent::Keyboard) {
        openContextMenuAtSelection();
        return;
    }
    const int row = rowAt(event->pos().y());
    if (row < 0)
        return;
    if (QMenu *menu = contextMenuFor(model_->item(row).key, this)) {
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(event->globalPos());
    }
}

bool TaskItemView::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        if (const int row = model_ ? rowAt(help->pos().y()) : -1; row >= 0)
            delegate_->helpEvent(help, this, rowOption(row, itemRect(row)), model_->index(row));
        else
            QToolTip::hideText();
        return true;
    }
    return QAbstractItemView::viewportEvent(event);
}

void TaskItemView::keyPressEvent(QKeyEvent *event)
{
    showRing();
    const bool menuKey = event->key() == Qt::Key_Menu
        || (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier);
    if (menuKey && openContextMenuAtSelection()) {
        event->accept();
        return;
    }
    // The window's key handling runs the list's other commands.
    QWidget::keyPressEvent(event);
}

void TaskItemView::focusOutEvent(QFocusEvent *event)
{
    QAbstractItemView::focusOutEvent(event);
    ringShown_ = false;
    viewport()->update();
}

void TaskItemView::showRing()
{
    if (std::exchange(ringShown_, true) || !hasFocus())
        return;
    viewport()->update();
}

int TaskItemView::focusRow() const
{
    if (!model_)
        return -1;
    if (const int row = selected_ ? model_->rowOf(*selected_) : -1; row >= 0)
        return row;
    // Without a selection, the task the first Down selects.
    for (int row = 0; row < model_->rowCount(); ++row)
        if (model_->item(row).kind == TaskItem::Kind::task)
            return row;
    return -1;
}

void TaskItemView::dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles)
{
    // Not the base's: it draws the whole list again for a range.
    layout_.forgetCards();
    for (int row = topLeft.row(); row <= bottomRight.row(); ++row) {
        const TaskItem &item = model_->item(row);
        const std::optional<bool> measuredDone = layout_.changed(item.key, item);
        if (item.kind == TaskItem::Kind::task) {
            if (item.task->done)
                completing_.remove(item.key); // it stays: its check tells
            if (measuredDone) {
                const bool wasDone = *measuredDone;
                if (wasDone != item.task->done && isVisible()) {
                    animate(Channel::done, item.key, wasDone ? 1 : 0, item.task->done ? 1 : 0, checkCurve);
                    if (item.task->done)
                        animate(Channel::pop, item.key, 1.3, 1, checkCurve);
                }
            }
        } else if (item.kind == TaskItem::Kind::tab && isVisible()) {
            const int before = shownCounts_.value(item.key, item.count);
            if (before != item.count) {
                animate(Channel::roll, item.key, 0, 1, listCurve);
                if (auto it = rowMotion_.find(item.key); it != rowMotion_.end())
                    it->rollingFrom = before;
            }
            const qreal angle = item.collapsed ? -90 : 0;
            const qreal now = moving(Channel::chevron, item.key).value_or(item.collapsed ? 0 : -90);
            if (now != angle)
                animate(Channel::chevron, item.key, now, angle, listCurve);
        }
    }
    noteCounts(topLeft.row(), bottomRight.row());
    // Rows of the same heights: only they are drawn again.
    if (layout_.dirty() || owed_)
        return; // rows came or went too: laid out once the change is in
    bool same = isVisible() && layout_.width() == viewport()->width();
    for (int row = topLeft.row(); same && row <= bottomRight.row(); ++row)
        same = layout_.measure(row) == layout_.height(row);
    if (!same) {
        layout_.invalidate();
        owed_ = true; // laid out once the change is in
        return;
    }
    for (int row = topLeft.row(); row <= bottomRight.row(); ++row)
        viewport()->update(itemRect(row).adjusted(-1, 0, 1, 0));
}

void TaskItemView::rowsInserted(const QModelIndex &parent, int start, int end)
{
    if (QAccessible::isActive() && comingKeys_.size() <= manyToldRows)
        for (int row = start; row <= end && comingKeys_.size() <= manyToldRows; ++row)
            comingKeys_.append(model_->item(row).key);
    for (int row = start; row <= end; ++row)
        if (model_->item(row).kind == TaskItem::Kind::tab)
            enteringGroups_.insert(model_->item(row).group);
    noteCounts(start, end);
    QAbstractItemView::rowsInserted(parent, start, end);
    layout_.invalidate();
        owed_ = true;
}

void TaskItemView::rowsAboutToBeRemoved(const QModelIndex &parent, int start, int end)
{
    // Assistive technology hears of each row going while they are few.
    if (QAccessible::isActive()) {
        for (int row = start; row <= end; ++row) {
            if (++goingRows_ > manyToldRows)
                break;
            tellAccessibility(row, QAccessible::ObjectDestroyed);
        }
    }
    keepLeaving(start, end);
    for (int row = start; row <= end; ++row)
        if (auto it = completing_.find(model_->item(row).key); it != completing_.end()) {
            tell(tr("Completed: %1").arg(*it));
            completing_.erase(it);
        }
    for (int row = start; row <= end; ++row) {
        const QString &key = model_->item(row).key;
        if (hovered_ == key)
            hovered_.reset();
        if (model_->item(row).kind == TaskItem::Kind::tab)
            shownCounts_.remove(key);
    }
    QAbstractItemView::rowsAboutToBeRemoved(parent, start, end);
}

void TaskItemView::noteCounts(int first, int last)
{
    for (int row = first; row <= last; ++row)
        if (const TaskItem &item = model_->item(row); item.kind == TaskItem::Kind::tab)
            shownCounts_.insert(item.key, item.count);
}

qreal TaskItemView::Ghost::progress() const { return qBound<qreal>(0, t, 1); }

int TaskItemView::Ghost::space() const { return qMax(0, qRound(height * (1 - t))); }

void TaskItemView::expectGroupExit(const QString &group) { exitingGroups_.insert(group); }

void TaskItemView::keepLeaving(int start, int end)
{
    if (!isVisible() || !model_)
        return;
    const TaskItem &first = model_->item(start);
    const bool wholeGroup = exitingGroups_.contains(first.group);
    int tasks = 0;
    for (int row = start; row <= end; ++row)
        tasks += model_->item(row).kind == TaskItem::Kind::task;
    leavingTasks_ += tasks;
    // Many rows going at once show the new list at once.
    if (!wholeGroup && leavingTasks_ > fewRows)
        return;
    relayout();
    // The rows with the space around them, from the row above to the row
    // below; those two keep the space their kinds ask between them, above
    // the room the rows leave.
    const int rows = model_->rowCount();
    const int top = layout_.slotTop(start);
    const int extent = layout_.slotBottom(end) - top;
    const int lift = TaskListLayout::spaceBetween(start > 0 ? &model_->item(start - 1) : nullptr,
                                  end + 1 < rows ? &model_->item(end + 1) : nullptr);
    const int height = extent - lift;
    // Only what is on screen of the rows is kept: a long card collapsing
    // costs what its visible part does.
    const QRect visible = viewport()->visibleRegion().boundingRect();
    const QRect kept = QRect(0, top, layout_.width(), extent).intersected(visible.adjusted(0, -extent, 0, 0));
    if (kept.isEmpty() || height <= 0)
        return;
    Ghost ghost;
    ghost.id = ++ghostIds_;
    ghost.anchor = end + 1 < rows ? model_->item(end + 1).key : QString();
    ghost.height = height;
    ghost.lift = lift;
    ghost.offset = kept.top() - top;
    // A section closing leaves as a card; rows leave as rows.
    const Motion::Transition leaving = wholeGroup ? Motion::cardTransition() : Motion::rowTransition();
    ghost.shrink = leaving.removeScale;
    ghost.about = leaving.removeAnchor;
    ghost.group = wholeGroup ? first.group : QString();
    const qreal dpr = devicePixelRatioF();
    ghost.picture = QPixmap(kept.size() * dpr);
    ghost.picture.setDevicePixelRatio(dpr);
    ghost.picture.fill(Qt::transparent);
    {
        // Drawn as the rows are now, without the hover and the press.
        const std::optional<QString> hovered = std::exchange(hovered_, std::nullopt);
        const Hit pressed = std::exchange(pressed_, Hit{});
        QPainter p(&ghost.picture);
        p.translate(-kept.topLeft());
        p.setClipRect(kept);
        paintRows(p, kept, start, end);
        hovered_ = hovered;
        pressed_ = pressed;
    }
    ghosts_.push_back(std::move(ghost));
}

void TaskItemView::playLeaving()
{
    // Ghosts of this change play, or go at once when the change was large.
    const TaskItemModel::Change &change = model_->lastChange();
    const bool large = change.reset || (leavingTasks_ > fewRows && exitingGroups_.isEmpty());
    leavingTasks_ = 0;
    exitingGroups_.clear();
    for (auto it = ghosts_.begin(); it != ghosts_.end();) {
        if (it->animation || it->finished) {
            ++it;
            continue;
        }
        if (large) {
            it = ghosts_.erase(it);
            continue;
        }
        const int id = it->id;
        it->animation = Motion::drive(
            this, Motion::listSpring(),
            [this, id](qreal t) {
                if (Ghost *ghost = ghostOf(id)) {
                    ghost->t = t;
                    invalidate();
                }
            },
            [this, id] {
                if (Ghost *ghost = ghostOf(id))
                    ghost->finished = true;
                // Erased on the next turn: the animation that calls this is
                // still running its step.
                QMetaObject::invokeMethod(this, [this] { dropFinishedGhosts(); }, Qt::QueuedConnection);
            });
        ++it;
    }
}

void TaskItemView::dropFinishedGhosts()
{
    const auto before = ghosts_.size();
    std::erase_if(ghosts_, [](const Ghost &ghost) { return ghost.finished; });
    if (ghosts_.size() != before)
        invalidate();
}

TaskItemView::Ghost *TaskItemView::ghostOf(int id)
{
    for (Ghost &ghost : ghosts_)
        if (ghost.id == id)
            return &ghost;
    return nullptr;
}

void TaskItemView::paintGhosts(QPainter &p, const QRect &exposed) const
{
    const int rows = model_->rowCount();
    for (const Ghost &ghost : ghosts_) {
        const int at = ghost.anchor.isEmpty() ? rows : model_->rowOf(ghost.anchor);
        const int space = ghost.space();
        if (at < 0 || space <= 0)
            continue;
        // The picture starts where the rows did, the space kept above the room.
        const int top = layout_.top(at) - layout_.leavingAbove(at) - ghost.lift;
        const QRect room(0, top, layout_.width(), space + ghost.lift);
        if (!room.intersects(exposed))
            continue;
        // Fades and shrinks about its anchor while its space closes.
        const qreal t = ghost.progress();
        const qreal scale = 1 - (1 - ghost.shrink) * t;
        const QPointF about(layout_.width() * ghost.about.x(), top + (ghost.height + ghost.lift) * ghost.about.y());
        p.save();
        p.setClipRect(room.intersected(exposed));
        p.setOpacity(1 - t);
        p.translate(about);
        p.scale(scale, scale);
        p.translate(-about);
        p.drawPixmap(0, top + ghost.offset, ghost.picture);
        p.restore();
    }
}

int TaskItemView::leavingRows() const { return int(ghosts_.size()); }

QRect TaskItemView::visualRect(const QModelIndex &index) const
{
    return index.isValid() ? itemRect(index.row()) : QRect();
}

void TaskItemView::scrollTo(const QModelIndex &, ScrollHint)
{
    // The host's scroll area scrolls the list.
}

QModelIndex TaskItemView::indexAt(const QPoint &point) const
{
    const int row = rowAt(point.y());
    return row >= 0 && model_ ? model_->index(row) : QModelIndex();
}

QModelIndex TaskItemView::moveCursor(CursorAction, Qt::KeyboardModifiers) { return {}; }

QRegion TaskItemView::visualRegionForSelection(const QItemSelection &) const { return {}; }
