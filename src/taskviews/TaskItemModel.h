#pragma once

#include "TaskItem.h"
#include "TaskList.h"

#include <QAbstractListModel>
#include <QHash>
#include <QList>

#include <memory>
#include <optional>

// The rows of a painted task list. setItems applies a new list by what
// changed, keyed by each row's key: rows that went are removed, the rows that
// stay are reordered as one layout change, new rows are inserted and rows
// whose content changed are reported changed, so a view keeps everything it
// worked out for the rest. Rows coming and going in many places at once are
// reported as a reset to the new list; the keys still tell a view what it
// can keep. Each row's text and state reach assistive
// technology through data().
class TaskItemModel : public QAbstractListModel
{
    Q_OBJECT

public:
    // ItemRole: the row itself (const TaskItem *), for the delegate.
    enum Role { KeyRole = Qt::UserRole + 1, KindRole, GroupRole, ItemRole };

    explicit TaskItemModel(QObject *parent = nullptr);

    // `records` holds the tasks the items point to; it is kept until the next
    // list replaces it. Lists share the tasks they keep, so rows of unchanged
    // tasks point at the same records before and after and compare without
    // reading them.
    void setItems(QList<TaskItem> items, std::shared_ptr<const void> records);
    // The same rows over new records: the row of each of `tasks` (by its id)
    // takes that task and is reported changed when it differs; the others
    // keep theirs, which `records` holds too.
    void setRecords(std::shared_ptr<const void> records, const QList<const MTask *> &tasks);
    // The rows of a plain list of tasks, one per task, keyed by task id.
    void setTasks(const TaskList &tasks);

    const QList<TaskItem> &items() const { return items_; }
    const TaskItem &item(int row) const { return items_.at(row); }
    // The row of a key, or -1.
    int rowOf(const QString &key) const { return rows_.value(key, -1); }

    // What the last setItems did, for views choosing to animate and tests.
    struct Change
    {
        int removed = 0;
        int inserted = 0;
        int moved = 0;
        int changed = 0;
        bool reset = false;      // rows came and went in too many places: a new list
        QStringList changedKeys; // after a reset: the kept rows whose content changed
        // Kept rows whose spoken text, or whose check or open state, changed
        // (what assistive technology is told); not after a reset.
        QStringList renamed;
        QStringList rechecked;
        QStringList reopened; // a tab collapsed or expanded
    };
    const Change &lastChange() const { return lastChange_; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

Q_SIGNALS:
    // After each setItems, once every row signal of it was sent.
    void itemsApplied();

private:
    void reindex();
    // The steps of setItems.
    bool sameKeys(const QList<TaskItem> &next) const;
    static QHash<QString, int> rowsOf(const QList<TaskItem> &items);
    // The runs of rows going and of rows coming.
    int runsOfChange(const QList<TaskItem> &next, const QHash<QString, int> &nextRows) const;
    void resetTo(QList<TaskItem> next, Change &change);
    void removeGone(const QHash<QString, int> &nextRows, Change &change);
    void reorderKept(const QHash<QString, int> &nextRows, Change &change);
    // Inserts the rows of `next` not listed yet; marks which they are.
    QList<bool> insertNew(QList<TaskItem> &next, Change &change);
    void applyChanged(QList<TaskItem> &next, const QList<bool> &fresh, Change &change);
    // Notes in `change` what assistive technology hears changed of a row.
    void noteSpoken(const TaskItem &before, const TaskItem &after, Change &change) const;
    QString spokenText(const TaskItem &item) const;
    // What assistive technology reads of a row.
    static QVariant spoken(const TaskItem &item);

    QList<TaskItem> items_;
    std::shared_ptr<const void> records_;
    QHash<QString, int> rows_;
    Change lastChange_;
};
