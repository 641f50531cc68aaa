#include "ListingPatcher.h"

#include "TextOrder.h"

#include <QHash>

#include <algorithm>
#include <tuple>
#include <vector>

namespace {

using Rows = QList<const MTask *>;

// A section's place among the others of its view, and a tag group's among
// the groups of its card: the date view's sections in bucket order, tags in
// text order with the untagged last.
struct Place
{
    int bucket = 0;
    std::optional<QList<uint>> tagKey;
    bool untagged = false;

    static Place ofTag(const std::optional<QString> &tag)
    {
        return tag ? Place{0, TextOrder::key(*tag), false} : Place{0, std::nullopt, true};
    }
    bool operator<(const Place &other) const
    {
        if (bucket != other.bucket)
            return bucket < other.bucket;
        if (untagged != other.untagged)
            return other.untagged;
        return tagKey < other.tagKey;
    }
    bool operator==(const Place &other) const
    {
        return bucket == other.bucket && untagged == other.untagged && tagKey == other.tagKey;
    }
};

// Places of groups that text order cannot tell apart stand in the order their
// first rows have, which a patch does not follow: false when there are any.
template<typename List, typename PlaceOf>
bool placesDiffer(const List &list, PlaceOf placeOf)
{
    for (qsizetype i = 1; i < list.size(); ++i) {
        if (placeOf(list[i - 1]) == placeOf(list[i]))
            return false;
    }
    return true;
}

// Where a row stands: its part, its group in the part's card ("" for the
// part's own rows) and its index there.
using RowPlace = std::tuple<QString, QString, QString, qsizetype>; // task id, part, group, index

// The rows that come to one part or group, ascending.
struct Coming
{
    Rows part;
    QHash<QString, Rows> groups; // by group key
};

} // namespace

std::optional<TaskListing> ListingPatcher::patch(const Inputs &in)
{
    const TaskListing &before = in.before;
    TaskListing::Patch patch;
    patch.from = before.serial;
    // The date and tag views list open tasks only: finished ones are taken as they are.
    TaskListing listing{in.open, in.recentlyDone, before.parts, 0, {}};
    if (!in.delta) {
        patch.inPlace = true;
        listing.patch = std::move(patch);
        return listing;
    }
    const TaskStore::OpenDelta &delta = *in.delta;
    const TaskList &now = listing.open;
    if (now.size() != before.open.size() - delta.left.size() + delta.came.size())
        return std::nullopt;
    patch.moves = RecordMoves(before.open, delta.left);
    // The lists must be those the delta was made between: a kept task is the
    // same record in both, where the delta's places put it.
    for (const qsizetype at : {qsizetype(0), before.open.size() / 2, before.open.size() - 1}) {
        if (at < 0 || at >= before.open.size() || std::binary_search(delta.left.cbegin(), delta.left.cend(), at))
            continue;
        qsizetype kept = at - (std::lower_bound(delta.left.cbegin(), delta.left.cend(), at) - delta.left.cbegin());
        for (const qsizetype came : delta.came) {
            if (came > kept)
                break;
            ++kept;
        }
        if (kept >= now.size() || &now[kept] != &before.open[at])
            return std::nullopt;
    }
    Rows arrivals;
    arrivals.reserve(delta.came.size());
    for (const qsizetype at : delta.came)
        arrivals.append(&now[at]);

    // Each task that came goes to its section and group, made where missing.
    const auto partPlace = [dates = in.dates](const TaskListing::Part &part) {
        return dates ? Place{int(MTask::bucketFromRawValue(part.section.id).value_or(MTask::Bucket::noDate)), std::nullopt, false}
                     : Place::ofTag(part.section.tag);
    };
    if (!in.dates && !placesDiffer(listing.parts, partPlace))
        return std::nullopt;
    QHash<QString, Coming> coming; // by section id
    for (const MTask *task : std::as_const(arrivals)) {
        const std::optional<QString> firstTag =
            task->tags.isEmpty() ? std::nullopt : std::optional<QString>(task->tags.first());
        TaskListing::Part part{in.sectionOf(*task), {}, {}};
        const Place place = partPlace(part);
        auto at = std::lower_bound(listing.parts.begin(), listing.parts.end(), place,
                                   [&](const TaskListing::Part &held, const Place &wanted) { return partPlace(held) < wanted; });
        if (at == listing.parts.end() || at->section.id != part.section.id) {
            if (at != listing.parts.end() && partPlace(*at) == place)
                return std::nullopt;
            at = listing.parts.insert(at, std::move(part));
        }
        Coming &into = coming[at->section.id];
        into.part.append(task);
        if (!at->section.groupByTag || in.collapsed.contains(at->section.id))
            continue;
        const QString key = in.groupKey(firstTag);
        into.groups[key].append(task);
        if (std::any_of(at->groups.cbegin(), at->groups.cend(), [&key](const TaskListing::Group &held) { return held.key == key; }))
            continue;
        const Place groupPlace = Place::ofTag(firstTag);
        const auto group = std::lower_bound(at->groups.begin(), at->groups.end(), groupPlace,
                                            [](const TaskListing::Group &held, const Place &wanted) {
                                                return Place::ofTag(held.tag) < wanted;
                                            });
        at->groups.insert(group, TaskListing::Group{key, firstTag, {}});
    }

    // Every part's and group's rows follow their records, the rows that came
    // merged in. Where the rows that left stood, and where the rows that came
    // stand: a patch that puts every changed row back where it was moves no row.
    std::vector<RowPlace> leftPlaces, camePlaces;
    const auto rebuilt = [&](const Rows &rows, const Rows &arriving, const QString &sectionId, const QString &groupKey) {
        const Rows kept = patch.moves.follow(rows, [&](qsizetype k) {
            patch.sections.insert(sectionId);
            leftPlaces.emplace_back(rows[k]->id, sectionId, groupKey, k);
        });
        if (arriving.isEmpty())
            return kept;
        patch.sections.insert(sectionId);
        // Both are in the open list's order, which a delta's lists are sorted
        // by, and no task that came shares its order with a kept one.
        Rows merged(kept.size() + arriving.size());
        auto to = merged.begin();
        auto k = kept.cbegin();
        for (const MTask *task : arriving) {
            const auto below = std::lower_bound(k, kept.cend(), task->order,
                                                [](const MTask *row, double order) { return row->order < order; });
            to = std::copy(k, below, to);
            k = below;
            camePlaces.emplace_back(task->id, sectionId, groupKey, to - merged.begin());
            *to++ = task;
        }
        std::copy(k, kept.cend(), to);
        return merged;
    };
    static const Coming none;
    for (TaskListing::Part &part : listing.parts) {
        const auto found = coming.constFind(part.section.id);
        const Coming &into = found == coming.cend() ? none : *found;
        part.rows = rebuilt(part.rows, into.part, part.section.id, {});
        for (TaskListing::Group &group : part.groups)
            group.rows = rebuilt(group.rows, into.groups.value(group.key), part.section.id, group.key);
    }

    // Groups and parts left empty go; groups in text order must stay apart.
    for (qsizetype p = listing.parts.size() - 1; p >= 0; --p) {
        TaskListing::Part &part = listing.parts[p];
        if (!patch.sections.contains(part.section.id))
            continue;
        if (part.rows.isEmpty()) {
            listing.parts.remove(p);
            continue;
        }
        part.groups.removeIf([](const TaskListing::Group &group) { return group.rows.isEmpty(); });
        if (!placesDiffer(part.groups, [](const TaskListing::Group &group) { return Place::ofTag(group.tag); }))
            return std::nullopt;
    }
    for (const QSet<QString> *ids : {&delta.added, &delta.changed, &delta.removed})
        patch.tasks.unite(*ids);
    std::sort(leftPlaces.begin(), leftPlaces.end());
    std::sort(camePlaces.begin(), camePlaces.end());
    patch.inPlace = delta.added.isEmpty() && delta.removed.isEmpty() && leftPlaces == camePlaces;
    patch.arrivals = std::move(arrivals);
    listing.patch = std::move(patch);
    return listing;
}
