#pragma once

#include "TaskList.h"

#include <QList>

#include <algorithm>
#include <vector>

// What becomes of the tasks of an open list in the list a delivery made of
// it, when the tasks at `left` changed or went (ascending indices, as
// TaskStore::OpenDelta names them). The two lists share every kept task, so
// a kept task's record is the same in both: only the records of the tasks
// that changed or went lead nowhere. The cost follows what changed, not the
// list's length.
class RecordMoves
{
public:
    RecordMoves() = default;
    RecordMoves(const TaskList &before, const QList<qsizetype> &left)
    {
        gone_.reserve(size_t(left.size()));
        for (const qsizetype at : left)
            gone_.push_back(&before.at(at));
    }

    // No record of the list before changed or went.
    bool isEmpty() const { return gone_.empty(); }

    // The rows of `rows`, which point in the list's order into the list
    // before, less those whose task changed or went; calls `gone(index)` for
    // each index of those, ascending. A delta's lists are in ascending order,
    // so each task that went is found among the rows by its order: the cost
    // follows the changes, and rows none of which changed are given back as
    // they are.
    template<typename Gone>
    QList<const MTask *> follow(const QList<const MTask *> &rows, Gone gone) const
    {
        std::vector<qsizetype> at;
        const auto below = [](const MTask *row, double order) { return row->order < order; };
        for (const MTask *task : gone_) {
            auto row = std::lower_bound(rows.cbegin(), rows.cend(), task->order, below);
            for (; row != rows.cend() && (*row)->order == task->order; ++row) {
                if (*row == task) {
                    at.push_back(row - rows.cbegin());
                    break;
                }
            }
        }
        if (at.empty())
            return rows;
        std::sort(at.begin(), at.end());
        QList<const MTask *> kept(rows.size() - qsizetype(at.size()));
        auto to = kept.begin();
        auto from = rows.cbegin();
        for (const qsizetype k : at) {
            to = std::copy(from, rows.cbegin() + k, to);
            from = rows.cbegin() + k + 1;
            gone(k);
        }
        std::copy(from, rows.cend(), to);
        return kept;
    }

private:
    // The records of the tasks that changed or went, in the list's order.
    std::vector<const MTask *> gone_;
};
