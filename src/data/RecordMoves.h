#pragma once

#include "MTask.h"

#include <QList>

#include <algorithm>
#include <functional>
#include <vector>

// Where each task of an open list stands in the list a delivery made of it,
// when the tasks at `left` went and tasks came at `came` (ascending indices,
// as TaskStore::OpenDelta names them). The kept tasks move in runs by one
// offset each, one run between two changes, so a record before is found in
// the list after by a binary search over the runs: the cost follows what
// changed, not the list's length.
class RecordMoves
{
public:
    RecordMoves() = default;
    RecordMoves(const QList<MTask> &before, const QList<MTask> &after, const QList<qsizetype> &left,
                const QList<qsizetype> &came)
        : from_(before.constData()), size_(before.size()), to_(after.constData())
    {
        qsizetype i = 0, j = 0;
        auto l = left.cbegin();
        auto c = came.cbegin();
        while (i < size_) {
            bool skipped = true;
            while (skipped) {
                skipped = false;
                for (; l != left.cend() && *l == i; ++l, ++i)
                    skipped = true;
                for (; c != came.cend() && *c == j; ++c, ++j)
                    skipped = true;
            }
            if (i >= size_)
                break;
            qsizetype end = l != left.cend() ? *l : size_;
            if (c != came.cend())
                end = std::min(end, i + (*c - j));
            runs_.push_back({i, end, j - i});
            j += end - i;
            i = end;
        }
    }

    // Nothing to follow: no moves were made, or the list before was empty.
    bool isEmpty() const { return from_ == nullptr; }
    // The record now holding the task `task` pointed at in the list before:
    // itself when it is not in that list; none when it changed or went.
    const MTask *now(const MTask *task) const
    {
        if (!contains(task))
            return task;
        const qsizetype at = task - from_;
        const auto run = std::upper_bound(runs_.cbegin(), runs_.cend(), at,
                                          [](qsizetype index, const Run &r) { return index < r.begin; });
        if (run == runs_.cbegin() || at >= (run - 1)->end)
            return nullptr;
        return to_ + at + (run - 1)->shift;
    }

    // Appends to `out` the records now holding the tasks of `rows`, which
    // point in ascending order into the list before, a run at a time; calls
    // `gone(index)` for each index of `rows` whose task changed or went.
    template<typename Gone>
    void follow(const QList<const MTask *> &rows, QList<const MTask *> &out, Gone gone) const
    {
        const MTask *const *data = rows.constData();
        const qsizetype size = rows.size();
        const auto firstAt = [&](qsizetype from, const MTask *task) {
            return std::lower_bound(data + from, data + size, task, std::less<>()) - data;
        };
        // Rows outside the list before stay as they are.
        const auto copy = [&out](const MTask *const *first, const MTask *const *last) {
            const qsizetype at = out.size();
            out.resize(at + (last - first));
            std::copy(first, last, out.data() + at);
        };
        qsizetype k = firstAt(0, from_);
        copy(data, data + k);
        for (const Run &run : runs_) {
            const qsizetype begin = firstAt(k, from_ + run.begin);
            for (; k < begin; ++k)
                gone(k);
            const qsizetype end = firstAt(k, from_ + run.end);
            const MTask *const *source = data + k;
            const qsizetype at = out.size();
            out.resize(at + (end - k));
            const MTask **target = out.data() + at;
            for (qsizetype r = 0; r < end - k; ++r)
                target[r] = to_ + ((source[r] - from_) + run.shift);
            k = end;
        }
        const qsizetype past = firstAt(k, from_ + size_);
        for (; k < past; ++k)
            gone(k);
        copy(data + k, data + size);
    }

private:
    bool contains(const MTask *task) const
    {
        return from_ && std::less_equal<>()(from_, task) && std::less<>()(task, from_ + size_);
    }

    struct Run
    {
        qsizetype begin, end; // indices in the list before
        qsizetype shift;      // what the list after adds to them
    };
    const MTask *from_ = nullptr;
    qsizetype size_ = 0;
    const MTask *to_ = nullptr;
    std::vector<Run> runs_;
};
