#include "TaskItemView.h"

#include "DateISO.h"
#include "AccessibleAlert.h"
#include "HandButton.h"
#include "Icons.h"
#include "Motion.h"
#include "SectionCard.h"
#include "SectionTab.h"
#include "TagGroupHeading.h"
#include "TaskCommands.h"
#include "TaskItemModel.h"
#include "Theme.h"

#include <QAccessible>
#include <QApplication>
#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolTip>
#include <QVariantAnimation>

#include <algorithm>

// Defined with the list's accessible interface (TaskItemAccessible).
void installTaskItemAccessible();

namespace {

constexpr int sectionGap = 28;
// A card's space above and below each run of its tasks.
constexpr int runPad = 4;
// A card's bottom edge and its shadow.
constexpr int cardFoot = 3;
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

// The keyboard's stand-in for an add row or a tab that collapses: over the
// row (or the tab), it draws only the focus ring; mouse presses go through
// it to the painted row. Space or Return presses it.
class RowKey : public HandButton
{
public:
    explicit RowKey(QWidget *parent) : HandButton(parent)
    {
        setFocusPolicy(Qt::TabFocus);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        hide();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!hasFocus())
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Theme::accent(), 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(2.5, 2.5, -2.5, -2.5), 6, 6);
    }
};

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
    connect(delegate_, &TaskRowDelegate::clicked, this, &TaskItemView::clickRow);
    addKey_ = new RowKey(viewport());
    addKey_->installEventFilter(this);
    connect(addKey_, &QAbstractButton::clicked, this, [this] { pressRow(addKeyRow_); });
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
    setModel(model);
    // Rows that come, go or move are laid out and drawn once the whole change
    // is in. What runs in between (an animation's first step) may lay the
    // rows out already; the change still owes the host its new height and
    // the screen its new rows.
    connect(model, &QAbstractItemModel::layoutChanged, this, [this] { owed_ = dirty_ = true; });
    connect(model, &QAbstractItemModel::rowsRemoved, this, [this] { owed_ = dirty_ = true; });
    connect(model, &QAbstractItemModel::modelReset, this, [this] {
        owed_ = dirty_ = true;
        shownCounts_.clear();
        noteCounts(0, model_->rowCount() - 1);
    });
    connect(model, &TaskItemModel::itemsApplied, this, [this] {
        const TaskItemModel::Change &change = model_->lastChange();
        for (const QString &key : change.changedKeys)
            heights_.remove(key);
        if (change.inserted > 0 && change.inserted + change.removed + change.moved <= fewRows && isVisible()) {
            // Task rows new to the list come in.
            for (const TaskItem &item : model_->items())
                if (auto it = heights_.constFind(item.key);
                    item.kind == TaskItem::Kind::task && (it == heights_.cend() || it->away))
                    animate(Channel::enter, item.key, 0, 1, listCurve);
        }
        if (owed_)
            pressed_ = Hit{}; // its row may have moved: the press is let go
        // A section or two coming in a small change play their cards' entry.
        if (!change.reset && enteringGroups_.size() <= 2 && change.inserted <= manyEnteringRows && isVisible())
            for (const QString &group : std::as_const(enteringGroups_))
                animate(Channel::group, group, 0, 1, listCurve);
        enteringGroups_.clear();
        if (std::exchange(owed_, false) || dirty_)
            invalidate();
        if (change.removed > 0 || change.reset)
            setAsideGoneRows();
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
    compact_ = compact;
    delegate_->setCompact(compact);
    heights_.clear();
    invalidate();
}

void TaskItemView::invalidate()
{
    dirty_ = true;
    // The host lays itself out again only when the list's height changed.
    if (isVisible()) {
        relayout();
        if (total_ != height())
            updateGeometry();
    } else {
        updateGeometry();
    }
    viewport()->update();
    placeRowWidgets();
}

void TaskItemView::setAsideGoneRows()
{
    // Kept up to a whole list's worth; past that the rows away go, and
    // coming back they are measured afresh.
    const bool drop = heights_.size() > std::max<qsizetype>(keptHeights, 2 * model_->rowCount());
    for (auto it = heights_.begin(); it != heights_.end();) {
        if (model_->rowOf(it.key()) >= 0) {
            ++it;
        } else if (drop || !it->task) {
            it = heights_.erase(it);
        } else {
            it->away = true;
            ++it;
        }
    }
}

int TaskItemView::measure(int row, int width) const
{
    return measure(row, width, DateISO::today());
}

int TaskItemView::measure(int row, int width, const QString &today) const
{
    const TaskItem &item = model_->item(row);
    // A tab below another section stands apart from it.
    const int gap = item.kind == TaskItem::Kind::tab && row > 0 ? sectionGap : 0;
    const int above = gap + (divided(row) ? 1 : 0);
    const bool task = item.kind == TaskItem::Kind::task;
    auto it = heights_.find(item.key);
    if (it != heights_.end() && it->height >= 0) {
        if (!it->away)
            return above + it->height;
        // A row coming back keeps its height unless its task changed meanwhile.
        if (it->print == delegate_->layoutPrint(item)) {
            it->away = false;
            return above + it->height;
        }
    }
    delegate_->setOpenable(bool(onOpen));
    TaskRowDelegate::RowOption option;
    option.today = today;
    option.rect = QRect(0, 0, inCard(item) && task ? width - 2 : width, 0);
    RowHeight height;
    height.height = delegate_->sizeHint(option, model_->index(row)).height();
    height.task = task;
    if (task) {
        height.print = delegate_->layoutPrint(item);
        height.done = item.task->done;
    }
    heights_.insert(item.key, height);
    return above + height.height;
}

bool TaskItemView::divided(int row) const
{
    // Tasks of a card after the first of their run, and the add row.
    const TaskItem &item = model_->item(row);
    if (item.kind == TaskItem::Kind::addRow)
        return true;
    if (item.kind != TaskItem::Kind::task || !inCard(item) || row == 0)
        return false;
    const TaskItem &above = model_->item(row - 1);
    return above.kind == TaskItem::Kind::task && above.group == item.group;
}

int TaskItemView::spaceBetween(const TaskItem *above, const TaskItem *below)
{
    if (!above)
        return 0;
    const bool sameGroup = below && below->group == above->group;
    int space = 0;
    // A run of tasks on a card has room above it under the tab and below it.
    if (above->kind == TaskItem::Kind::tab && sameGroup && below->kind == TaskItem::Kind::task)
        space += runPad;
    if (inCard(*above)) {
        if (above->kind == TaskItem::Kind::task && !(sameGroup && below->kind == TaskItem::Kind::task))
            space += runPad;
        if (!(sameGroup && inCard(*below)))
            space += cardFoot;
    }
    return space;
}

int TaskItemView::spaceAbove(int row) const
{
    const int rows = model_->rowCount();
    return spaceBetween(row > 0 ? &model_->item(row - 1) : nullptr, row < rows ? &model_->item(row) : nullptr);
}

void TaskItemView::relayout() const
{
    const int width = viewport()->width();
    const QString today = DateISO::today();
    if (!dirty_ && width == layoutWidth_ && today == layoutDay_)
        return;
    if (width != layoutWidth_ || today != layoutDay_)
        heights_.clear();
    layoutWidth_ = width;
    layoutDay_ = today;
    dirty_ = false;
    cards_.clear();
    const int rows = model_ ? model_->rowCount() : 0;
    // Rows on their way out keep a closing space before the row after them.
    spaceBefore_.clear();
    for (const Ghost &ghost : ghosts_) {
        const int at = ghost.anchor.isEmpty() ? rows : model_->rowOf(ghost.anchor);
        if (at >= 0)
            spaceBefore_[at] += ghost.space();
    }
    tops_.resize(rows + 1);
    heightsOf_.resize(rows);
    int y = 0;
    // Between two rows: the space their kinds keep, then the rooms of rows
    // leaving there.
    for (int row = 0; row < rows; ++row) {
        y += spaceAbove(row) + spaceBefore_.value(row);
        tops_[row] = y;
        heightsOf_[row] = measure(row, width, today);
        y += heightsOf_[row];
    }
    y += spaceAbove(rows) + spaceBefore_.value(rows);
    tops_[rows] = y;
    total_ = y;
}

int TaskItemView::rowHeight(int row) const { return heightsOf_[row]; }

int TaskItemView::slotTop(int row) const { return row > 0 ? tops_[row - 1] + heightsOf_[row - 1] : 0; }

int TaskItemView::slotBottom(int row) const { return tops_[row + 1] - spaceBefore_.value(row + 1); }

int TaskItemView::contentHeight() const
{
    // A hidden view keeps its last height: before its first layout it has a
    // width it will not be shown at, and measuring every row there would be
    // thrown away. Showing asks the layout again (showEvent).
    if (isVisible())
        relayout();
    return total_;
}

QRect TaskItemView::itemRect(int row) const
{
    relayout();
    if (!model_ || row < 0 || row >= model_->rowCount())
        return {};
    const TaskItem &item = model_->item(row);
    const int inset = inCard(item) ? 1 : 0;
    return QRect(inset, tops_[row], layoutWidth_ - 2 * inset, rowHeight(row));
}

QRect TaskItemView::itemRect(const QString &key) const { return model_ ? itemRect(model_->rowOf(key)) : QRect(); }

int TaskItemView::rowAt(int y) const
{
    relayout();
    const int rows = model_ ? model_->rowCount() : 0;
    if (rows == 0 || y < 0 || y >= total_)
        return -1;
    const auto it = std::upper_bound(tops_.cbegin(), tops_.cbegin() + rows, y);
    const int row = int(it - tops_.cbegin()) - 1;
    // Between rows is no row.
    return row >= 0 && y < tops_[row] + heightsOf_[row] ? row : -1;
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
    if (!inCard(item) && item.kind != TaskItem::Kind::tab) {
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

std::optional<QString> TaskItemView::keyedAddRow() const
{
    const int row = model_ ? model_->rowOf(addKeyRow_) : -1;
    if (addKey_->hasFocus() && row >= 0 && model_->item(row).kind == TaskItem::Kind::addRow)
        return addKeyRow_;
    return std::nullopt;
}

std::optional<QString> TaskItemView::keyedRow() const
{
    if (addKey_->hasFocus() && model_ && model_->rowOf(addKeyRow_) >= 0)
        return addKeyRow_;
    return std::nullopt;
}

int TaskItemView::addRowFrom(int row, bool next) const
{
    const int rows = model_ ? model_->rowCount() : 0;
    if (!next && row < 0)
        return -1;
    // A row whose field is open is passed: the field takes the focus itself.
    for (int r = next ? row + 1 : row - 1; r >= 0 && r < rows; r += next ? 1 : -1) {
        const TaskItem &item = model_->item(r);
        if (item.kind == TaskItem::Kind::tab && item.toggles)
            return r;
        if (item.kind != TaskItem::Kind::addRow)
            continue;
        if (const QWidget *editor = rowWidgets_.value(model_->item(r).key); !editor || editor->isHidden())
            return r;
    }
    return -1;
}

void TaskItemView::keyAddRow(const QString &key, Qt::FocusReason reason)
{
    addKeyRow_ = key;
    const TaskItem &item = model_->item(model_->rowOf(key));
    addKey_->setAccessibleName(item.kind == TaskItem::Kind::tab ? item.label : addRowName(model_->rowOf(key)));
    addKey_->show();
    placeAddKey();
    addKey_->setFocus(reason);
    addKey_->update();
    // The host's scroll area scrolls the row into view, as it does for a
    // control Tab reaches.
    for (QWidget *w = parentWidget(); w; w = w->parentWidget()) {
        if (auto *area = qobject_cast<QScrollArea *>(w)) {
            area->ensureWidgetVisible(addKey_, 0, addKey_->height());
            break;
        }
    }
}

void TaskItemView::placeAddKey()
{
    if (addKey_->isHidden())
        return;
    const int row = model_ ? model_->rowOf(addKeyRow_) : -1;
    if (row < 0) {
        if (addKey_->hasFocus())
            setFocus(Qt::OtherFocusReason);
        addKey_->hide();
        return;
    }
    addKey_->setGeometry(model_->item(row).kind == TaskItem::Kind::tab ? tabRect(row) : itemRect(row).adjusted(0, 1, 0, 0));
}

bool TaskItemView::focusNextPrevChild(bool next)
{
    const std::optional<QString> keyed = keyedRow();
    if (hasFocus() || keyed) {
        const int from = keyed ? model_->rowOf(*keyed) : -1;
        if (const int to = addRowFrom(from, next); to >= 0) {
            keyAddRow(model_->item(to).key, next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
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
        if (const int last = addRowFrom(model_ ? model_->rowCount() : -1, false); last >= 0) {
            keyAddRow(model_->item(last).key, Qt::BacktabFocusReason);
            return;
        }
    }
    if (selected_ && model_)
        tellAccessibility(model_->rowOf(*selected_), QAccessible::Focus);
}

bool TaskItemView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == addKey_ && event->type() == QEvent::FocusOut) {
        // The ring goes with the focus; the stand-in waits for the next Tab.
        addKey_->hide();
    }
    return QAbstractItemView::eventFilter(watched, event);
}

void TaskItemView::setRowWidget(const QString &key, QWidget *widget)
{
    if (QWidget *old = rowWidgets_.take(key); old && old != widget)
        old->deleteLater();
    if (!widget)
        return;
    widget->setParent(viewport());
    rowWidgets_.insert(key, widget);
    placeRowWidgets();
    widget->show();
}

void TaskItemView::placeRowWidgets()
{
    for (auto it = rowWidgets_.begin(); it != rowWidgets_.end();) {
        const int row = model_ ? model_->rowOf(it.key()) : -1;
        if (!it.value() || row < 0) {
            if (it.value())
                it.value()->deleteLater();
            it = rowWidgets_.erase(it);
            continue;
        }
        QRect r = itemRect(row);
        if (divided(row))
            r.setTop(r.top() + 1);
        it.value()->setGeometry(r);
        ++it;
    }
    placeAddKey();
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
    if (viewport()->width() != layoutWidth_) {
        const int before = total_;
        relayout();
        if (total_ != before)
            updateGeometry();
        placeRowWidgets();
    }
}

QRect TaskItemView::cardRect(int firstRow, int lastRow) const
{
    const int top = slotTop(firstRow) - 1; // under the tab's bottom edge
    const int bottom = slotBottom(lastRow) - shadowSpace;
    return QRect(0, top, layoutWidth_, bottom - top);
}

void TaskItemView::paintEvent(QPaintEvent *event)
{
    if (!model_)
        return;
    relayout();
    const QRect exposed = event->rect();
    QPainter p(viewport());
    p.setClipRect(exposed);
    if (const int rows = model_->rowCount(); rows > 0) {
        // From the row above to the row below what is exposed: the space
        // between rows belongs to a card above or below it.
        const auto from = std::upper_bound(tops_.cbegin(), tops_.cbegin() + rows, exposed.top());
        const auto to = std::upper_bound(tops_.cbegin(), tops_.cbegin() + rows, exposed.bottom());
        const int first = std::max(0, int(from - tops_.cbegin()) - 1);
        const int last = std::min(rows - 1, int(to - tops_.cbegin()));
        paintRows(p, exposed, first, last);
    }
    paintGhosts(p, exposed);

    // The focused list rings the row the keyboard acts on: the ring stands
    // out from the row far more than the selection's light fill does.
    if (hasFocus() && ringShown_) {
        if (const int row = focusRow(); row >= 0 && itemRect(row).intersects(exposed)) {
            QRect rect = itemRect(row);
            if (divided(row))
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
    const auto extent = cards_.constFind(group);
    if (extent == cards_.constEnd())
        return motion;
    const Motion::Transition card = Motion::cardTransition();
    const qreal top = slotTop(extent->first);
    const qreal height = slotBottom(extent->second) - top;
    const qreal scale = card.insertScale + (1 - card.insertScale) * qBound<qreal>(0, entry, 1);
    const QPointF anchor(layoutWidth_ * card.insertAnchor.x(), top + height * card.insertAnchor.y());
    const qreal rise = card.insertMove ? (1 - entry) * height : 0;
    motion.translate(anchor.x(), anchor.y() - rise);
    motion.scale(scale, scale);
    motion.translate(-anchor.x(), -anchor.y());
    return motion;
}

QRect TaskItemView::cardArea(const std::pair<int, int> &extent) const
{
    const QRect card = cardRect(extent.first, extent.second);
    return QRect(0, card.top(), layoutWidth_, slotBottom(extent.second) - card.top());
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
    const auto begin = tops_.cbegin() + extent.first, end = tops_.cbegin() + extent.second + 1;
    const int first = std::max(extent.first, int(std::upper_bound(begin, end, source.top()) - tops_.cbegin()) - 1);
    const int last = std::min(extent.second, int(std::upper_bound(begin, end, source.bottom()) - tops_.cbegin()));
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
        if (!inCard(item) || item.group == group)
            continue;
        group = item.group;
        auto extent = cards_.find(group);
        if (extent == cards_.end()) {
            int begin = row, end = row;
            while (begin > 0 && inCard(model_->item(begin - 1)) && model_->item(begin - 1).group == group)
                --begin;
            while (end + 1 < model_->rowCount() && inCard(model_->item(end + 1)) && model_->item(end + 1).group == group)
                ++end;
            extent = cards_.insert(group, {begin, end});
        }
        if (moving(Channel::group, group)) {
            entering.append(group);
            paintEntering(p, group, *extent, exposed, today);
        } else {
            paintCard(p, group, *extent, exposed);
        }
    }
    for (int row = first; row <= last; ++row)
        if (const TaskItem &item = model_->item(row); entering.isEmpty() || !inCard(item) || !entering.contains(item.group))
            paintItem(p, row, itemRect(row), today);
}

TaskRowDelegate::RowOption TaskItemView::rowOption(int row, const QRect &rect, const QString &today) const
{
    const TaskItem &item = model_->item(row);
    TaskRowDelegate::RowOption option;
    option.rect = rect;
    option.today = today;
    option.divided = divided(row);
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
        const QWidget *editor = rowWidgets_.value(item.key);
        option.editorShown = editor && !editor->isHidden();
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
    if (inCard(item)) {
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
    cards_.clear();
    for (int row = topLeft.row(); row <= bottomRight.row(); ++row) {
        const TaskItem &item = model_->item(row);
        const auto it = heights_.find(item.key);
        const std::optional<bool> measuredDone = it != heights_.end() && it->task && !it->away
            ? std::optional<bool>(it->done) : std::nullopt;
        if (it != heights_.end()) {
            // Measured again; what it showed before stays known meanwhile.
            it->height = -1;
            it->done = item.task && item.task->done;
        }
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
    if (dirty_ || owed_)
        return; // rows came or went too: laid out once the change is in
    QList<int> heights;
    for (int row = topLeft.row(); row <= bottomRight.row(); ++row)
        heights.append(rowHeight(row));
    bool same = isVisible() && layoutWidth_ == viewport()->width();
    for (int row = topLeft.row(); same && row <= bottomRight.row(); ++row)
        same = measure(row, layoutWidth_) == heights[row - topLeft.row()];
    if (!same) {
        owed_ = dirty_ = true; // laid out once the change is in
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
    owed_ = dirty_ = true;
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
    const int top = slotTop(start);
    const int extent = slotBottom(end) - top;
    const int lift = spaceBetween(start > 0 ? &model_->item(start - 1) : nullptr,
                                  end + 1 < rows ? &model_->item(end + 1) : nullptr);
    const int height = extent - lift;
    // Only what is on screen of the rows is kept: a long card collapsing
    // costs what its visible part does.
    const QRect visible = viewport()->visibleRegion().boundingRect();
    const QRect kept = QRect(0, top, layoutWidth_, extent).intersected(visible.adjusted(0, -extent, 0, 0));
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
                    dirty_ = true;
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
    if (ghosts_.size() != before) {
        dirty_ = true;
        invalidate();
    }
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
        const int top = tops_[at] - spaceBefore_.value(at) - ghost.lift;
        const QRect room(0, top, layoutWidth_, space + ghost.lift);
        if (!room.intersects(exposed))
            continue;
        // Fades and shrinks about its anchor while its space closes.
        const qreal t = ghost.progress();
        const qreal scale = 1 - (1 - ghost.shrink) * t;
        const QPointF about(layoutWidth_ * ghost.about.x(), top + (ghost.height + ghost.lift) * ghost.about.y());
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
