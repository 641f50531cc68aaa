#pragma once

#include <QtGlobal>

#include <algorithm>
#include <utility>
#include <vector>

// The whole lists an editor has written and the store has not shown yet,
// oldest first. While one is pending the newest is what the editor shows and
// starts its next edit from, so quick successive edits all land. The store
// settles them: a list it shows settles that write and the ones before it; a
// list it shows that none of them is (a write rolled back, a change made
// elsewhere) settles them all; and a write that ends before the store showed
// its list was not stored, so it goes too.
template<typename List>
class WrittenList
{
public:
    // The newest pending list, else the stored one.
    const List &shown(const List &stored) const { return pending_.empty() ? stored : pending_.back().list; }
    bool pending() const { return !pending_.empty(); }

    // A write of this list starts; its id is for finished().
    quint64 written(List list)
    {
        pending_.push_back({++lastId_, std::move(list)});
        return lastId_;
    }

    // The store shows a list other than the one it showed before.
    void delivered(const List &stored)
    {
        const auto match = std::find_if(pending_.begin(), pending_.end(),
                                        [&](const Entry &entry) { return entry.list == stored; });
        pending_.erase(pending_.begin(), match == pending_.end() ? match : match + 1);
    }

    // The write is over; true when its list was still pending, so the
    // editor now shows another.
    bool finished(quint64 id)
    {
        const auto entry =
            std::find_if(pending_.begin(), pending_.end(), [id](const Entry &e) { return e.id == id; });
        if (entry == pending_.end())
            return false;
        const bool newest = entry + 1 == pending_.end();
        pending_.erase(entry);
        return newest;
    }

    void clear() { pending_.clear(); }

private:
    struct Entry
    {
        quint64 id;
        List list;
    };
    std::vector<Entry> pending_;
    quint64 lastId_ = 0;
};
