#pragma once

#include "TaskListing.h"
#include "TaskStore.h"

#include <functional>
#include <optional>

// Works a delivery of a few changes to the open list into the listing of the
// date or tag view handed out before it. The cost follows what changed:
// every position is found by binary search and the kept rows keep their
// records, which the lists share, so one changed task costs about the same at
// 100,000 tasks as at 1,000.
class ListingPatcher
{
public:
    struct Inputs
    {
        const TaskListing &before;
        const TaskList &open; // the store's lists now
        const TaskList &recentlyDone;
        // What the delivery from `before.open` to `open` changed; none when
        // `open` is that same list.
        const TaskStore::OpenDelta *delta = nullptr;
        bool dates = true; // the date view, else the tag view
        const QSet<QString> &collapsed;
        // The section an arriving task is listed in, and the key of the tag
        // group of a first tag.
        std::function<TaskSection(const MTask &)> sectionOf;
        std::function<QString(const std::optional<QString> &)> groupKey;
    };

    // The listing for now, its patch set; none when only building it anew
    // gives it (groups text order cannot tell apart, say).
    static std::optional<TaskListing> patch(const Inputs &in);
};
