#pragma once

#include "TaskItem.h"
#include "TaskRowDelegate.h"

#include <QHash>
#include <QList>
#include <QRect>
#include <QString>

#include <optional>
#include <utility>

class TaskItemModel;

// Where the rows of a painted task list go: each row's top and height at a
// width and day, the space between rows their kinds and sections keep, the
// lines above rows, and the room of rows still leaving. Heights come from
// the delegate's size hints and are kept per row key until the row changes;
// task rows that leave keep theirs for when they come back, and are measured
// again only when their task's layout print changed meanwhile.
class TaskListLayout
{
public:
    void setModel(const TaskItemModel *model) { model_ = model; }
    void setDelegate(const TaskRowDelegate *delegate) { delegate_ = delegate; }

    // Rows came, went or changed height: laid out on the next lay().
    void invalidate() { dirty_ = true; }
    bool dirty() const { return dirty_; }
    // Lays the rows out at `width` against `today` when anything changed;
    // `leaving` gives per row the room of rows leaving just above it.
    // Returns whether it laid them out.
    bool lay(int width, const QString &today, const QHash<int, int> &leaving);

    int width() const { return width_; }
    int total() const { return total_; }
    int top(int row) const { return tops_[row]; }
    int height(int row) const { return heights_[row]; }
    // The rows' tops, and the list's end after them.
    const QList<int> &tops() const { return tops_; }
    // A row's place with the space around it: from the row above's bottom
    // to the row below's top (before rows leaving there).
    int slotTop(int row) const;
    int slotBottom(int row) const;
    // The room of rows leaving just above a row (or the end).
    int leavingAbove(int row) const { return leaving_.value(row); }
    // The row at a height, or -1 (also between rows).
    int rowAt(int y) const;
    // The rows from the one above `top` to the one below `bottom`: the space
    // between rows belongs to a card above or below it.
    std::pair<int, int> rowsCrossing(int top, int bottom) const;
    QRect rect(int row) const;

    // Rows of a section but its tab are drawn on the section's card.
    static bool inCard(const TaskItem &item) { return item.kind != TaskItem::Kind::tab && !item.group.isEmpty(); }
    // The space kept between two rows (null: the list's end) for their kinds.
    static int spaceBetween(const TaskItem *above, const TaskItem *below);
    // A line above the row: a card's task after another of its run, the add row.
    bool divided(int row) const;
    // The first and last row of the card a row is on, found once per layout.
    std::pair<int, int> cardOf(int row) const;
    // The same by group, once found after this layout.
    std::optional<std::pair<int, int>> foundCard(const QString &group) const;
    void forgetCards() { cards_.clear(); }

    // The row's height at the layout's width, measured when not known.
    int measure(int row) const;
    // The row's content changed: measured again unless its layout print
    // stayed. For a task row, returns whether its box was drawn done, when
    // it was measured.
    std::optional<bool> changed(const QString &key, const TaskItem &now);
    void forget(const QString &key) { known_.remove(key); }
    void forgetAll() { known_.clear(); }
    // A task row the list had not shown (or shown and then lost).
    bool isNew(const QString &key) const;
    // Marks the heights of task rows no longer listed away; drops the others.
    void setAsideGoneRows();

private:
    int spaceAbove(int row) const;
    // `option` carries the day; its width is set per row.
    int measure(int row, TaskRowDelegate::RowOption &option) const;

    const TaskItemModel *model_ = nullptr;
    const TaskRowDelegate *delegate_ = nullptr;
    bool dirty_ = true;
    int width_ = -1;
    QString day_;
    QList<int> tops_;
    QList<int> heights_;
    QHash<int, int> leaving_;
    int total_ = 0;
    struct Known
    {
        int height = -1; // -1: to be measured
        size_t print = 0;
        bool task = false;
        bool done = false; // as last measured: a change to done springs the box
        // Kept while the print stays: a row that went, a row that changed.
        bool away = false;
        bool recheck = false;
    };
    mutable QHash<QString, Known> known_;
    static constexpr qsizetype keptHeights = 32768;
    mutable QHash<QString, std::pair<int, int>> cards_;
};
