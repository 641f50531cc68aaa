/*
 * Builds the main window's task list from the store's open and recently-done lists, as dated
 * sections, tag sections, finish-day sections or one search section, and steers it from the
 * keyboard. Each kind of section is first drafted over pointers into the store's lists. handOut
 * copies the rows into the sections it returns, while the keyboard walk and the listing only read
 * pointers. The store's change signals are gathered into one low-priority posted event that emits
 * sectionsChanged once. listing() first tries ListingPatcher against the last listing it built,
 * recorded in built_, and builds anew when the view, query, collapsed set or day changed or the
 * open list moved more than one step.
 */
#include "MainWindow.h"

#include "Clock.h"
#include "DateISO.h"
#include "ListingPatcher.h"
#include "SystemColor.h"
#include "TagColor.h"
#include "TaskActions.h"
#include "TaskCommands.h"
#include "TaskStore.h"
#include "TextOrder.h"
#include "UIState.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QEvent>
#include <QHash>
#include <QStringMatcher>

#include <algorithm>

namespace {

// One date section: its bucket, label, icon name, a function that gives its colour, and whether
// the label takes that colour as well.
struct DateRow
{
    MTask::Bucket bucket;
    const char *label;
    const char *icon;
    // Called each time a header is made, so a header takes the colour of that moment.
    QColor (*hue)();
    bool tintsLabel;
};

// The date view's sections, in display order.
const DateRow dateRows[] = {
    {MTask::Bucket::overdue, "Overdue", "alarm", SystemColor::red, true},
    {MTask::Bucket::today, "Today", "sunrise", SystemColor::orange, false},
    {MTask::Bucket::thisWeek, "This week", "calendar", SystemColor::blue, false},
    {MTask::Bucket::nextWeek, "Next week", "binoculars", SystemColor::purple, false},
    {MTask::Bucket::later, "Later", "leaf", SystemColor::indigo, false},
    {MTask::Bucket::noDate, "No date", "cloud", SystemColor::gray, false},
};

// Tag sections and tag groups are keyed "tag_" plus the tag; the untagged ones use
// MainWindow::untaggedId instead.
const QString tagPrefix = QStringLiteral("tag_");
// Finish-day sections are keyed "done_" plus the day string; completedDrafts sorts on these ids.
const QString donePrefix = QStringLiteral("done_");

// A tab or any Unicode space separator; a query made only of these is not a search.
bool isBlank(QChar c)
{
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

// ORing every unit stays below 0x80 only if each unit does: "ab" gives 0x63 and is ASCII, while
// "a" plus é (0xE9) gives 0xE9 and is not. Empty text counts as ASCII.
bool isAscii(QStringView text)
{
    // No early exit: a plain pass over the code units vectorises.
    char16_t bits = 0;
    for (const char16_t *unit = text.utf16(), *end = unit + text.size(); unit != end; ++unit)
        bits |= *unit;
    return bits < 0x80;
}

// One query tested against many tasks: whether a task's lower-cased text,
// notes or link label, or one of its tags as stored, contains the lower-case
// query. ASCII text against an ASCII query is searched case-insensitively,
// which compares exactly that without a lower-cased copy of every text.
class Search
{
public:
    // The query must already be lower-cased, as searchDrafts does; both matchers are built once
    // and reused for every task.
    explicit Search(const QString &loweredQuery)
        : ascii_(isAscii(loweredQuery)), folded_(loweredQuery, Qt::CaseInsensitive),
          exact_(loweredQuery, Qt::CaseSensitive)
    {
    }

    // Text and notes first, then tags compared exactly, then the link's label when the link has
    // one.
    bool matches(const MTask &task) const
    {
        if (inLowered(task.text) || inLowered(task.description))
            return true;
        for (const QString &tag : task.tags) {
            if (exact_.indexIn(tag) >= 0)
                return true;
        }
        return task.link && task.link->label && inLowered(*task.link->label);
    }

private:
    // The case-insensitive matcher is used only when both query and text are ASCII, where folding
    // case equals lowering it. For example, the query "buy" finds "Buy milk" with no copy made;
    // any other text is lower-cased and searched exactly.
    bool inLowered(const QString &text) const
    {
        if (ascii_ && isAscii(text))
            return folded_.indexIn(text) >= 0;
        return exact_.indexIn(text.toLower()) >= 0;
    }

    // Worked out once from the query, so each text needs only its own ASCII test.
    bool ascii_;
    QStringMatcher folded_;
    QStringMatcher exact_;
};

// Sections are first worked out over pointers into the store's lists, which
// outlive the call; only the sections handed out copy their tasks, so the
// keyboard's walk copies none.
using Rows = QList<const MTask *>;

// A section before handOut: its header still has no items, and its rows point into lists that
// outlive the call.
struct Draft
{
    MainWindow::Section header; // items left empty
    Rows rows;
};

// One tag group; no tag means the untagged group.
struct RowGroup
{
    std::optional<QString> tag;
    Rows rows;
};

// The pointers stay valid only while `tasks` lives unchanged.
template<typename Tasks>
Rows rowsOf(const Tasks &tasks)
{
    Rows rows;
    rows.reserve(tasks.size());
    for (const MTask &task : tasks)
        rows.append(&task);
    return rows;
}

// The one step that copies tasks out of the store's lists.
QList<MTask> copies(const Rows &rows)
{
    QList<MTask> tasks;
    tasks.reserve(rows.size());
    for (const MTask *task : rows)
        tasks.append(*task);
    return tasks;
}

// For example, "home" gives "tag_home", and no tag gives untaggedId. The same key names a tag
// section and a tag group, and ListingPatcher is handed it for the groups it makes.
QString groupKey(const std::optional<QString> &tag)
{
    return tag ? tagPrefix + *tag : QString::fromLatin1(MainWindow::untaggedId);
}

// By first tag in text order, the untagged rows last.
QList<RowGroup> groupRows(const Rows &rows)
{
    QList<RowGroup> groups;
    // Maps a first tag to its group's index, so each tag makes one group, in the order its first
    // row appears.
    QHash<QString, qsizetype> byTag;
    Rows untagged;
    for (const MTask *task : rows) {
        if (task->tags.isEmpty()) {
            untagged.append(task);
            continue;
        }
        const QString &tag = task->tags.first();
        auto it = byTag.constFind(tag);
        if (it == byTag.cend()) {
            it = byTag.insert(tag, groups.size());
            groups.append(RowGroup{tag, {}});
        }
        groups[*it].rows.append(task);
    }
    // The stable sort keeps tags whose text-order keys are equal in the order of their first rows.
    // For example, first tags b, a, b give groups a, then b with two rows.
    if (groups.size() > 1) {
        QList<std::pair<QList<uint>, qsizetype>> order;
        order.reserve(groups.size());
        for (qsizetype i = 0; i < groups.size(); ++i)
            order.append({TextOrder::key(*groups[i].tag), i});
        std::stable_sort(order.begin(), order.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
        QList<RowGroup> sorted;
        // One slot more for the untagged group appended below.
        sorted.reserve(groups.size() + 1);
        for (const auto &entry : order)
            sorted.append(std::move(groups[entry.second]));
        groups = std::move(sorted);
    }
    // The untagged group always comes last, after the sort.
    if (!untagged.isEmpty())
        groups.append(RowGroup{std::nullopt, std::move(untagged)});
    return groups;
}

// The rows in the order they are drawn.
Rows drawnRows(const Rows &rows, bool groupByTag)
{
    if (!groupByTag)
        return rows;
    Rows drawn;
    drawn.reserve(rows.size());
    for (const RowGroup &group : groupRows(rows))
        drawn += group.rows;
    return drawn;
}

QStringList idsOf(const Rows &rows)
{
    QStringList ids;
    ids.reserve(rows.size());
    for (const MTask *task : rows)
        ids.append(task->id);
    return ids;
}

// The section id is the bucket's raw value; only rows with tintsLabel set (Overdue) colour their
// label as well.
MainWindow::Section dateHeader(const DateRow &row)
{
    const QColor hue = row.hue();
    return {MTask::rawValue(row.bucket), QString::fromLatin1(row.label),
            SectionStyle{QString::fromLatin1(row.icon), hue, row.tintsLabel ? std::optional<QColor>(hue) : std::nullopt},
            std::nullopt, {}, true};
}

// Sorts each open task into its bucket in one pass, keeping list order inside a bucket, then gives
// the non-empty buckets in dateRows order. The array is indexed by int(bucket), so every bucket
// value must be below the table's size.
QList<Draft> dateDrafts(const TaskList &open, const QString &today)
{
    const auto bounds = MTask::BucketBounds::forToday(today);
    Rows buckets[std::size(dateRows)];
    for (const MTask &task : open)
        buckets[int(MTask::bucket(task, bounds))].append(&task);
    QList<Draft> result;
    for (const DateRow &row : dateRows) {
        Rows &rows = buckets[int(row.bucket)];
        if (!rows.isEmpty())
            result.append(Draft{dateHeader(row), std::move(rows)});
    }
    return result;
}

// No tag gives a grey "No tag" section; a tag gives "#tag" in that tag's colour.
MainWindow::Section tagHeader(const std::optional<QString> &tag)
{
    MainWindow::Section header{groupKey(tag), QStringLiteral("No tag"),
                               SectionStyle{QStringLiteral("cloud"), SystemColor::gray(), std::nullopt},
                               tag, {}, false};
    if (tag) {
        header.label = QLatin1Char('#') + *tag;
        header.style = SectionStyle{QStringLiteral("number"), TagColor::tagColor(*tag), std::nullopt};
    }
    return header;
}

// Sections in groupRows order, so tags run in text order with No tag last.
QList<Draft> tagDrafts(const TaskList &open)
{
    QList<Draft> result;
    for (RowGroup &group : groupRows(rowsOf(open)))
        result.append(Draft{tagHeader(group.tag), std::move(group.rows)});
    return result;
}

// One section per local day a task was finished, newest day first, rows in list order inside a
// day.
QList<Draft> completedDrafts(const TaskList &recentlyDone)
{
    QList<Draft> result;
    QHash<QString, qsizetype> byDay;
    // The list runs newest first, so neighbours mostly share a day: work the
    // day out once per run of finish times inside one local day.
    qint64 dayStart = 0, dayEnd = 0;
    qsizetype current = -1;
    for (const MTask &task : recentlyDone) {
        // A task with no finish time counts as finished at the epoch and lands on that local day.
        const qint64 millis = task.doneAt.value_or(0);
        // The day is worked out again only when a finish time falls outside [dayStart, dayEnd) of
        // the day last seen.
        if (current < 0 || millis < dayStart || millis >= dayEnd) {
            const QDate date = QDateTime::fromMSecsSinceEpoch(millis).date();
            // The bounds come from startOfDay of this day and the next, not from 24 hours, so a
            // 23- or 25-hour day gets the right span.
            dayStart = date.startOfDay().toMSecsSinceEpoch();
            dayEnd = date.addDays(1).startOfDay().toMSecsSinceEpoch();
            const QString day = DateISO::toDayString(date);
            auto it = byDay.constFind(day);
            if (it == byDay.cend()) {
                it = byDay.insert(day, result.size());
                result.append(Draft{{donePrefix + day, DateISO::dayLabel(day).value_or(day),
                                     SectionStyle::completed(), std::nullopt, {}, false},
                                    {}});
            }
            current = *it;
        }
        result[current].rows.append(&task);
    }
    // Day strings sort as dates; the prefix is the same for all.
    std::stable_sort(result.begin(), result.end(),
                     [](const Draft &a, const Draft &b) { return a.header.id > b.header.id; });
    return result;
}

Rows matchingRows(const TaskList &tasks, const QString &loweredQuery)
{
    const Search search(loweredQuery);
    Rows rows;
    for (const MTask &task : tasks) {
        if (search.matches(task))
            rows.append(&task);
    }
    return rows;
}

QList<Draft> searchDrafts(const TaskList &open, const TaskList &recentlyDone, const QString &query)
{
    // Lowered once here, as Search expects.
    const QString q = query.toLower();
    Rows hits = matchingRows(open, q);
    const Rows doneHits = matchingRows(recentlyDone, q);
    if (!doneHits.isEmpty()) {
        // A task being finished or reopened can sit in both lists for a
        // moment; its open copy is the one listed.
        QSet<QStringView> openIds;
        // The views point at ids held by `open`, which lives through the call.
        openIds.reserve(open.size());
        for (const MTask &task : open)
            openIds.insert(task.id);
        for (const MTask *task : doneHits) {
            if (!openIds.contains(task->id))
                hits.append(task);
        }
    }
    // No hits give no section at all, not an empty Results section.
    if (hits.isEmpty())
        return {};
    return {Draft{{QString::fromLatin1(MainWindow::resultsId), QStringLiteral("Results"), SectionStyle::search(),
                   std::nullopt, {}, false},
                  std::move(hits)}};
}

// Any non-blank character in the query makes a search, whatever the view.
QList<Draft> drafts(const TaskList &open, const TaskList &recentlyDone, MainWindow::ListView view,
                    const QString &query, const QString &today)
{
    if (MainWindow::isSearching(query))
        return searchDrafts(open, recentlyDone, query);
    switch (view) {
    case MainWindow::ListView::dates: return dateDrafts(open, today);
    case MainWindow::ListView::tags: return tagDrafts(open);
    case MainWindow::ListView::completed: return completedDrafts(recentlyDone);
    }
    // Reached only with a value outside the enum's three views.
    return {};
}

// Every drawn row of the sections that are not collapsed, in order.
Rows walkRows(const QList<Draft> &drafts, const QSet<QString> &collapsed)
{
    Rows rows;
    for (const Draft &draft : drafts) {
        if (!collapsed.contains(draft.header.id))
            rows += drawnRows(draft.rows, draft.header.groupByTag);
    }
    return rows;
}

// Fills each header's items with copies of its rows.
QList<MainWindow::Section> handOut(QList<Draft> drafts)
{
    QList<MainWindow::Section> sections;
    sections.reserve(drafts.size());
    for (Draft &draft : drafts) {
        draft.header.items = copies(draft.rows);
        sections.append(std::move(draft.header));
    }
    return sections;
}

} // namespace

// The day is read once here, then again only by takeToday. The four store signals all go to
// storeChanged, and armMidnight starts the first wait.
MainWindow::MainWindow(TaskStore *tasks, UIState *ui, TaskActions *actions, QObject *parent)
    : QObject(parent), tasks_(tasks), ui_(ui), actions_(actions), today_(DateISO::today())
{
    midnight_.setSingleShot(true);
    midnight_.setTimerType(Qt::PreciseTimer);
    connect(&midnight_, &QTimer::timeout, this, &MainWindow::takeToday);
    connect(tasks_, &TaskStore::openChanged, this, &MainWindow::storeChanged);
    connect(tasks_, &TaskStore::recentlyDoneChanged, this, &MainWindow::storeChanged);
    connect(tasks_, &TaskStore::loadedChanged, this, &MainWindow::storeChanged);
    connect(tasks_, &TaskStore::lastErrorChanged, this, &MainWindow::storeChanged);
    armMidnight();
}

namespace {
// An event type registered once for the whole process, used only for the posted store change.
const QEvent::Type storeChangeEvent = QEvent::Type(QEvent::registerEventType());
}

// However many signals one delivery sends, only one event is posted until announceSections clears
// the flag.
void MainWindow::storeChanged()
{
    if (storeChangePending_)
        return;
    storeChangePending_ = true;
    // Below the usual priority: what the delivery itself queued (the tray
    // icon's update, say) goes first.
    QCoreApplication::postEvent(this, new QEvent(storeChangeEvent), Qt::LowEventPriority);
}

// When a setter has already announced the change, the flag is down and the posted event emits
// nothing, so one change is not announced twice.
bool MainWindow::event(QEvent *event)
{
    if (event->type() != storeChangeEvent)
        return QObject::event(event);
    if (storeChangePending_)
        announceSections();
    return true;
}

// The flag is cleared first, so an event still queued finds nothing left to do.
void MainWindow::announceSections()
{
    storeChangePending_ = false;
    Q_EMIT sectionsChanged();
}

// Announced at once, not through the posted event.
void MainWindow::setView(ListView view)
{
    view_ = view;
    Q_EMIT viewChanged();
    announceSections();
}

// No section builder here reads the scope, so sections are not announced.
void MainWindow::setScope(const QString &scope)
{
    scope_ = scope;
    Q_EMIT scopeChanged();
}

void MainWindow::setQuery(const QString &query)
{
    query_ = query;
    Q_EMIT queryChanged();
    announceSections();
}

// While an id is set, handleKey gives up every key but Escape, Ctrl+K and Ctrl+N.
void MainWindow::setOpenTaskId(const std::optional<QString> &id)
{
    openTaskId_ = id;
    Q_EMIT openTaskIdChanged();
}

// Announced because walkRows and listing() both leave collapsed sections out.
void MainWindow::setCollapsed(const QSet<QString> &ids)
{
    collapsed_ = ids;
    Q_EMIT collapsedChanged();
    announceSections();
}

void MainWindow::setMirvonOpen(bool open)
{
    mirvonOpen_ = open;
    Q_EMIT mirvonOpenChanged();
}

void MainWindow::setSelectedId(const std::optional<QString> &id)
{
    selectedId_ = id;
    Q_EMIT selectedIdChanged();
}

// Takes the new day, rebuilds the sections for it, and waits for the next day.
void MainWindow::takeToday()
{
    today_ = DateISO::today();
    Q_EMIT todayChanged();
    announceSections();
    armMidnight();
}

// For example, at 23:59:30 local time the timer waits 30,000 ms. The max with 0 keeps a negative
// wait from reaching the timer.
void MainWindow::armMidnight()
{
    // Early or late wake-ups are harmless: each run takes the day it finds
    // and waits for the next start of a day from there.
    const QDateTime now = Clock::now().toLocalTime();
    const QDateTime next = now.date().addDays(1).startOfDay();
    midnight_.start(std::chrono::milliseconds(std::max<qint64>(now.msecsTo(next), 0)));
}

// remove returns false when the id is absent, in which case it is added; so one call flips the
// section either way.
void MainWindow::toggleCollapsed(const Section &section)
{
    QSet<QString> ids = collapsed_;
    if (!ids.remove(section.id))
        ids.insert(section.id);
    setCollapsed(ids);
}

// For example, "" and " \t" are not searches, but " a" is.
bool MainWindow::isSearching(const QString &query)
{
    return std::any_of(query.cbegin(), query.cend(), [](QChar c) { return !isBlank(c); });
}

QList<MainWindow::Section> MainWindow::sections() const
{
    // Copies every task in the store's current lists.
    return sections(tasks_->open(), tasks_->recentlyDone(), view_, query_, today_);
}

MainWindow::Listing MainWindow::listing() const
{
    Listing listing;
    // ListingPatcher works the last listing into the new one; failing that, the listing is built
    // anew.
    if (!patchListing(listing)) {
        // Worked out over the listing's own copies of the lists: they share
        // the store's records, so the rows point at what the listing keeps alive.
        listing = Listing{};
        listing.open = tasks_->open();
        listing.recentlyDone = tasks_->recentlyDone();
        for (Draft &draft : drafts(listing.open, listing.recentlyDone, view_, query_, today_)) {
            Listing::Part part{std::move(draft.header), std::move(draft.rows), {}};
            // Groups are made only for a section that groups by tag and is not collapsed, which
            // are the same sections ListingPatcher adds arrivals to.
            if (part.section.groupByTag && !collapsed_.contains(part.section.id)) {
                for (RowGroup &group : groupRows(part.rows))
                    part.groups.append(Listing::Group{groupKey(group.tag), group.tag, std::move(group.rows)});
            }
            listing.parts.append(std::move(part));
        }
    }
    // The serial rises on every call, patched or not; the next patch records it as the listing it
    // starts from.
    listing.serial = ++listingSerial_;
    built_ = Built{listing, tasks_->openSerial(), tasks_->recentlyDoneSerial(), view_, query_, collapsed_, today_};
    // The stored copy drops its patch, so the next patch starts from a listing that carries none.
    built_->listing.patch.reset();
    return listing;
}

// Patches only what the last build saw: same view, query, collapsed set and day, neither a search
// nor the completed view.
bool MainWindow::patchListing(Listing &listing) const
{
    if (!built_ || isSearching() || view_ == ListView::completed || built_->view != view_ || built_->query != query_
        || built_->collapsed != collapsed_ || built_->today != today_)
        return false;
    // With the same open serial, the patch takes no delta and only brings in the current
    // recently-done list.
    const bool openSame = built_->openSerial == tasks_->openSerial();
    const std::optional<TaskStore::OpenDelta> &delta = tasks_->openDelta();
    // The open list must have moved exactly one delivery, and the store must hold its delta. For
    // example, built at serial 7 with the store at 8 patches; at 9 it rebuilds.
    if (!openSame && (built_->openSerial + 1 != tasks_->openSerial() || !delta))
        return false;
    const bool dates = view_ == ListView::dates;
    // Borrowed by sectionOf, which runs only inside the patch call below.
    const auto bounds = MTask::BucketBounds::forToday(today_);
    std::optional<Listing> patched = ListingPatcher::patch({
        .before = built_->listing,
        .open = tasks_->open(),
        .recentlyDone = tasks_->recentlyDone(),
        .delta = openSame ? nullptr : &*delta,
        .dates = dates,
        .collapsed = collapsed_,
        .sectionOf = [dates, &bounds](const MTask &task) {
            // Makes the same header dateDrafts or tagDrafts would, so a section made by the patch
            // matches one built anew. dateRows is indexed by bucket here, so each entry must sit
            // at its bucket's value.
            if (dates)
                return dateHeader(dateRows[int(MTask::bucket(task, bounds))]);
            return tagHeader(task.tags.isEmpty() ? std::nullopt : std::optional<QString>(task.tags.first()));
        },
        .groupKey = groupKey,
    });
    if (!patched)
        return false;
    listing = std::move(*patched);
    return true;
}

QList<MainWindow::Section> MainWindow::sections(const TaskList &open, const TaskList &recentlyDone,
                                                ListView view, const QString &query, const QString &today)
{
    return handOut(drafts(open, recentlyDone, view, query, today));
}

QList<MainWindow::Section> MainWindow::dateSections(const TaskList &open, const QString &today)
{
    return handOut(dateDrafts(open, today));
}

QList<MainWindow::Section> MainWindow::tagSections(const TaskList &open)
{
    return handOut(tagDrafts(open));
}

QList<MainWindow::Section> MainWindow::completedSections(const TaskList &recentlyDone)
{
    return handOut(completedDrafts(recentlyDone));
}

QList<MainWindow::Section> MainWindow::searchSections(const TaskList &open, const TaskList &recentlyDone,
                                                      const QString &query)
{
    return handOut(searchDrafts(open, recentlyDone, query));
}

// Same grouping as the tag view, with copied tasks.
QList<MainWindow::TagGroup> MainWindow::groupByTag(const TaskList &tasks)
{
    QList<TagGroup> groups;
    for (const RowGroup &group : groupRows(rowsOf(tasks)))
        groups.append(TagGroup{groupKey(group.tag), group.tag, copies(group.rows)});
    return groups;
}

QList<MainWindow::Section> MainWindow::visibleSections(const QList<Section> &sections) const
{
    return visibleSections(sections, collapsed_);
}

QList<MainWindow::Section> MainWindow::visibleSections(const QList<Section> &sections,
                                                       const QSet<QString> &collapsed)
{
    QList<Section> result;
    for (const Section &section : sections) {
        if (!collapsed.contains(section.id))
            result.append(section);
    }
    return result;
}

// Ids in drawn order: grouped by tag with the untagged last, when the section groups.
QStringList MainWindow::sectionTaskIds(const Section &section)
{
    return idsOf(drawnRows(rowsOf(section.items), section.groupByTag));
}

QStringList MainWindow::visibleTaskIds(const QList<Section> &sections)
{
    QStringList ids;
    for (const Section &section : sections)
        ids += sectionTaskIds(section);
    return ids;
}

QStringList MainWindow::taskIds(const TaskList &tasks)
{
    QStringList ids;
    ids.reserve(tasks.size());
    for (const MTask &task : tasks)
        ids.append(task.id);
    return ids;
}

// Built from the store each time, so it follows the latest lists, view, query and collapsed set.
QStringList MainWindow::walkOrder() const
{
    return idsOf(walkRows(drafts(tasks_->open(), tasks_->recentlyDone(), view_, query_, today_), collapsed_));
}

// Looks in the open list first, so a task in both lists gives its open copy, the one search lists.
std::optional<MTask> MainWindow::selectedTask() const
{
    if (!selectedId_)
        return std::nullopt;
    for (const TaskList *list : {&tasks_->open(), &tasks_->recentlyDone()}) {
        for (const MTask &task : *list) {
            if (task.id == *selectedId_)
                return task;
        }
    }
    return std::nullopt;
}

std::optional<qsizetype> MainWindow::indexOfId(const QString &id, const QStringList &ids)
{
    const qsizetype at = ids.indexOf(id);
    return at < 0 ? std::nullopt : std::optional<qsizetype>(at);
}

// Picks the next id, or the previous one at the end. For example, in [a, b, c], b gives c and c
// gives b; [a] gives none. An id that is missing counts as index 0.
std::optional<QString> MainWindow::nextSelection(const QString &id, const QStringList &ids)
{
    const qsizetype k = indexOfId(id, ids).value_or(0);
    if (k + 1 < ids.size())
        return ids.at(k + 1);
    if (k >= 1)
        return ids.at(k - 1);
    return std::nullopt;
}

// True means the key was used and is swallowed. Escape clears the selection only when no sheet is
// open and a task is selected; Ctrl+K and Ctrl+N are always taken.
bool MainWindow::handleKey(Key key)
{
    switch (key) {
    case Key::escape:
        if (openTaskId_ || !selectedId_)
            return false;
        setSelectedId(std::nullopt);
        return true;
    case Key::cmdK:
        ui_->requestFocus(UIState::Target::search);
        return true;
    case Key::cmdN:
        ui_->requestFocus(UIState::Target::composer);
        return true;
    default:
        break;
    }
    // The task sheet keeps every other key.
    if (openTaskId_)
        return false;

    // Up and Down work without a selected task: they make one.
    if (key == Key::up || key == Key::down) {
        // The hot path of a held arrow: walked over the tasks themselves,
        // without a list of ids.
        const Rows rows = walkRows(drafts(tasks_->open(), tasks_->recentlyDone(), view_, query_, today_), collapsed_);
        if (rows.isEmpty())
            return false;
        const qsizetype last = rows.size() - 1;
        qsizetype at = -1;
        if (selectedId_) {
            const auto found = std::find_if(rows.cbegin(), rows.cend(),
                                            [this](const MTask *task) { return task->id == *selectedId_; });
            if (found != rows.cend())
                at = found - rows.cbegin();
        }
        qsizetype next;
        // Clamped at both ends, with no wrap; with no selection, or one not shown, Down goes to
        // the first row and Up to the last.
        if (at >= 0)
            next = key == Key::down ? std::min(at + 1, last) : std::max<qsizetype>(at - 1, 0);
        else
            next = key == Key::down ? 0 : last;
        setSelectedId(rows.at(next)->id);
        return true;
    }

    // Every remaining key acts on the selected task as the store holds it now.
    const std::optional<MTask> task = selectedTask();
    if (!task)
        return false;
    switch (key) {
    case Key::space:
        if (task->done) {
            TaskCommands::reopen(actions_, *task);
            return true;
        }
        // The next selection is read from walkOrder before the command runs, while the finished
        // task still stands in it.
        Q_EMIT completing(task->id);
        setSelectedId(nextSelection(task->id, walkOrder()));
        TaskCommands::complete(actions_, *task);
        return true;
    case Key::enter:
    case Key::cmdEnter:
        setOpenTaskId(task->id);
        return true;
    case Key::remove:
        // As with Space, the neighbour is chosen before the task is removed.
        setSelectedId(nextSelection(task->id, walkOrder()));
        TaskCommands::remove(actions_, *task);
        return true;
    case Key::today:
        // A finished task is left to other handlers.
        if (task->done)
            return false;
        TaskCommands::toggleToday(actions_, *task);
        return true;
    default:
        return false;
    }
}
