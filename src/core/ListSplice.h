#pragma once

#include <QList>

#include <algorithm>

// Takes some elements out of a sorted list and puts others in, moving the
// elements between them in blocks: each kept element moves at most twice,
// however many come or go, where one insert or remove at a time shifts the
// whole tail for each.
struct ListSplice
{
    // `left`: ascending indices, in the list as given, of the elements that
    // go. `came`: ascending indices, in the list it becomes, of the elements
    // that come; cameAt(index) gives the one for an index of `came`. The kept
    // elements keep their order. The list should not be shared: it is
    // edited in place.
    template<typename T, typename CameAt>
    static void apply(QList<T> &list, const QList<qsizetype> &left, const QList<qsizetype> &came, CameAt cameAt)
    {
        if (!left.isEmpty()) {
            // Front to back: every run of kept elements closes up over the
            // gaps before it; the moved-from tail is then dropped.
            T *data = list.data();
            const qsizetype size = list.size();
            T *to = data + left.front();
            for (qsizetype k = 0; k < left.size(); ++k) {
                const qsizetype end = k + 1 < left.size() ? left.at(k + 1) : size;
                to = std::move(data + left.at(k) + 1, data + end, to);
            }
            list.resize(size - left.size());
        }
        if (came.isEmpty())
            return;
        // Back to front: every run of kept elements moves up to its place,
        // opening the gap of the element that comes before it.
        const qsizetype kept = list.size();
        list.resize(kept + came.size());
        T *data = list.data();
        T *from = data + kept;
        T *to = data + list.size();
        for (qsizetype k = came.size() - 1; k >= 0; --k) {
            const qsizetype at = came.at(k);
            const qsizetype run = (to - data) - at - 1;
            std::move_backward(from - run, from, to);
            from -= run;
            data[at] = cameAt(at);
            to = data + at;
        }
    }
};
