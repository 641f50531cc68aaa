#include "TaskItemModel.h"

#include "DateISO.h"
#include "TagGroupHeading.h"

#include <QSet>

#include <algorithm>
#include <numeric>

namespace {
constexpr int manyRuns = 32;

// Rows inserted in runs grow the list to the next power of two (before the
// first row, whatever its room at the end), as does a new list built row by
// row. The rows are held for as long as the list shows, so for a long list
// that room is given back.
void giveBackRoom(QList<TaskItem> &items)
{
    if (items.capacity() - items.size() > items.size() / 8)
        items.squeeze();
}

QString counted(const QString &label, int count)
{
    return count == 1 ? TaskItemModel::tr("%1, 1 task").arg(label) : TaskItemModel::tr("%1, %2 tasks").arg(label).arg(count);
}
} // namespace

TaskItemModel::TaskItemModel(QObject *parent) : QAbstractListModel(parent) {}

void TaskItemModel::setTasks(const TaskList &tasks)
{
    // A copy of the list, sharing its tasks: they stay where they are.
    auto records = std::make_shared<const TaskList>(tasks);
    QList<TaskItem> items;
    items.reserve(tasks.size());
    for (const MTask &task : *records) {
        TaskItem item;
        item.key = task.id;
        item.task = &task;
        items.append(std::move(item));
    }
    setItems(std::move(items), std::move(records));
}

void TaskItemModel::setItems(QList<TaskItem> next, std::shared_ptr<const void> records)
{
    // The rows before point into the records before until every row is set.
    const std::shared_ptr<const void> before = std::exchange(records_, std::move(records));
    Change change;
    if (sameKeys(next)) {
        // The common delivery: the same rows in the same order, a few of them
        // changed. Ids shared with the rows before compare without reading them.
        applyChanged(next, {}, change);
    } else if (const QHash<QString, int> nextRows = rowsOf(next); runsOfChange(next, nextRows) > manyRuns) {
        // A change in many places is shown at once, as a new list: moving
        // thousands of rows run by run would cost more than the list's length.
        resetTo(std::move(next), change);
    } else {
        removeGone(nextRows, change);
        reorderKept(nextRows, change);
        const QList<bool> fresh = insertNew(next, change);
        giveBackRoom(items_);
        reindex();
        applyChanged(next, fresh, change);
    }
    lastChange_ = std::move(change);
    Q_EMIT itemsApplied();
}

bool TaskItemModel::sameKeys(const QList<TaskItem> &next) const
{
    return next.size() == items_.size()
        && std::equal(next.cbegin(), next.cend(), items_.cbegin(),
                      [](const TaskItem &a, const TaskItem &b) { return a.key == b.key; });
}

QHash<QString, int> TaskItemModel::rowsOf(const QList<TaskItem> &items)
{
    QHash<QString, int> rows;
    rows.reserve(items.size());
    for (int i = 0; i < items.size(); ++i)
        rows.insert(items[i].key, i);
    return rows;
}

int TaskItemModel::runsOfChange(const QList<TaskItem> &next, const QHash<QString, int> &nextRows) const
{
    int runs = 0;
    bool inRun = false;
    for (const TaskItem &item : std::as_const(items_)) {
        const bool gone = !nextRows.contains(item.key);
        runs += gone && !inRun;
        inRun = gone;
    }
    inRun = false;
    for (const TaskItem &item : next) {
        const bool fresh = rows_.constFind(item.key) == rows_.constEnd();
        runs += fresh && !inRun;
        inRun = fresh;
    }
    return runs;
}

void TaskItemModel::resetTo(QList<TaskItem> next, Change &change)
{
    change.reset = true;
    for (const TaskItem &item : std::as_const(next))
        if (const int old = rows_.value(item.key, -1); old >= 0 && !(items_[old] == item))
            change.changedKeys.append(item.key);
    beginResetModel();
    items_ = std::move(next);
    giveBackRoom(items_);
    reindex();
    endResetModel();
}

void TaskItemModel::removeGone(const QHash<QString, int> &nextRows, Change &change)
{
    // In runs from the end, so the rows above keep their places.
    for (int i = int(items_.size()) - 1; i >= 0;) {
        if (nextRows.contains(items_[i].key)) {
            --i;
            continue;
        }
        const int last = i;
        while (i >= 0 && !nextRows.contains(items_[i].key))
            --i;
        beginRemoveRows({}, i + 1, last);
        items_.remove(i + 1, last - i);
        endRemoveRows();
        change.removed += last - i;
    }
}

void TaskItemModel::reorderKept(const QHash<QString, int> &nextRows, Change &change)
{
    // The rows that stay, put in their new order at once.
    QList<int> target(items_.size());
    for (int i = 0; i < items_.size(); ++i)
        target[i] = nextRows.value(items_[i].key);
    if (std::is_sorted(target.cbegin(), target.cend()))
        return;
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    QList<int> order(items_.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](int a, int b) { return target[a] < target[b]; });
    QList<int> newRow(items_.size());
    QList<TaskItem> reordered;
    reordered.reserve(items_.size());
    for (int k = 0; k < order.size(); ++k) {
        newRow[order[k]] = k;
        if (order[k] != k)
            ++change.moved;
        reordered.append(std::move(items_[order[k]]));
    }
    items_ = std::move(reordered);
    const QModelIndexList from = persistentIndexList();
    QModelIndexList to;
    to.reserve(from.size());
    for (const QModelIndex &index : from)
        to.append(this->index(newRow[index.row()]));
    changePersistentIndexList(from, to);
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

QList<bool> TaskItemModel::insertNew(QList<TaskItem> &next, Change &change)
{
    // In runs from the top. Rows inserted are moved out of `next` and marked
    // in what is returned: the changes after skip them.
    QSet<QString> kept;
    kept.reserve(items_.size());
    for (const TaskItem &item : std::as_const(items_))
        kept.insert(item.key);
    QList<bool> fresh(next.size(), false);
    for (int i = 0; i < next.size();) {
        if (kept.contains(next[i].key)) {
            ++i;
            continue;
        }
        const int first = i;
        while (i < next.size() && !kept.contains(next[i].key))
            ++i;
        beginInsertRows({}, first, i - 1);
        items_.insert(first, i - first, TaskItem{});
        for (int k = first; k < i; ++k) {
            items_[k] = std::move(next[k]);
            fresh[k] = true;
        }
        endInsertRows();
        change.inserted += i - first;
    }
    return fresh;
}

void TaskItemModel::setRecords(std::shared_ptr<const void> records, const QList<const MTask *> &tasks)
{
    // The rows before point into the records before until every row is set.
    const std::shared_ptr<const void> before = std::exchange(records_, std::move(records));
    Change change;
    for (const MTask *task : tasks) {
        const int row = rowOf(task->id);
        if (row < 0 || items_[row].kind != TaskItem::Kind::task)
            continue;
        TaskItem &item = items_[row];
        const bool same = *item.task == *task;
        if (!same) {
            TaskItem after = item;
            after.task = task;
            noteSpoken(item, after, change);
        }
        item.task = task;
        if (same)
            continue;
        ++change.changed;
        Q_EMIT dataChanged(index(row), index(row));
    }
    lastChange_ = change;
    Q_EMIT itemsApplied();
}

void TaskItemModel::applyChanged(QList<TaskItem> &next, const QList<bool> &fresh, Change &change)
{
    // Rows whose content changed, reported in runs; the rest take the new
    // records they point to. `fresh` marks rows just inserted (none when empty).
    const auto isFresh = [&fresh](int i) { return !fresh.isEmpty() && fresh[i]; };
    for (int i = 0; i < next.size();) {
        if (isFresh(i) || items_[i] == next[i]) {
            items_[i].task = next[i].task;
            ++i;
            continue;
        }
        const int first = i;
        while (i < next.size() && !isFresh(i) && !(items_[i] == next[i])) {
            noteSpoken(items_[i], next[i], change);
            items_[i] = std::move(next[i]);
            ++i;
        }
        change.changed += i - first;
        Q_EMIT dataChanged(index(first), index(i - 1));
    }
}

void TaskItemModel::reindex()
{
    rows_.clear();
    rows_.reserve(items_.size());
    for (int i = 0; i < items_.size(); ++i)
        rows_.insert(items_[i].key, i);
}

int TaskItemModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(items_.size()); }

Qt::ItemFlags TaskItemModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled;
    if (items_.at(index.row()).kind == TaskItem::Kind::task)
        flags |= Qt::ItemIsSelectable | Qt::ItemIsUserCheckable;
    return flags;
}

void TaskItemModel::noteSpoken(const TaskItem &before, const TaskItem &after, Change &change) const
{
    // Read before the row takes its new content; both records are alive.
    if (spokenText(before) != spokenText(after))
        change.renamed.append(after.key);
    if (after.kind == TaskItem::Kind::task && before.task && after.task && before.task->done != after.task->done)
        change.rechecked.append(after.key);
    if (after.kind == TaskItem::Kind::tab && before.collapsed != after.collapsed)
        change.reopened.append(after.key);
}

QString TaskItemModel::spokenText(const TaskItem &item) const { return spoken(item).toString(); }

QVariant TaskItemModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= items_.size())
        return {};
    const TaskItem &item = items_.at(index.row());
    if (role == Qt::AccessibleTextRole)
        return spoken(item);
    switch (role) {
    case ItemRole:
        return QVariant::fromValue(&item);
    case KeyRole:
        return item.key;
    case KindRole:
        return int(item.kind);
    case GroupRole:
        return item.group;
    case Qt::CheckStateRole:
        if (item.kind == TaskItem::Kind::task)
            return item.task->done ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::DisplayRole:
        break;
    default:
        return {};
    }
    switch (item.kind) {
    case TaskItem::Kind::task:
        return item.task->text;
    case TaskItem::Kind::tab:
        return item.label;
    case TaskItem::Kind::heading:
        return TagGroupHeading::titleFor(item.tag);
    case TaskItem::Kind::addRow:
        return tr("Add task");
    }
    return {};
}

QVariant TaskItemModel::spoken(const TaskItem &item)
{
    switch (item.kind) {
    case TaskItem::Kind::task: {
        QString text = item.task->text;
        if (item.task->done)
            text += tr(", done");
        if (item.task->dueDate)
            text += tr(", due %1").arg(DateISO::dayLabel(*item.task->dueDate).value_or(*item.task->dueDate));
        return text;
    }
    case TaskItem::Kind::tab:
        return counted(item.label, item.count) + (item.collapsed ? tr(", collapsed") : QString());
    case TaskItem::Kind::heading:
        return counted(TagGroupHeading::titleFor(item.tag), item.count);
    case TaskItem::Kind::addRow:
        return tr("Add task");
    }
    return {};
}
