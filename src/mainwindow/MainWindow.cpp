#include "MainWindow.h"

#include "Clock.h"
#include "DateISO.h"
#include "SystemColor.h"
#include "TagColor.h"
#include "TaskActions.h"
#include "TaskStore.h"
#include "TextOrder.h"
#include "UIState.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QHash>

#include <algorithm>

namespace {

struct DateRow
{
    MTask::Bucket bucket;
    const char *label;
    const char *icon;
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

const QString tagPrefix = QStringLiteral("tag_");
const QString donePrefix = QStringLiteral("done_");

bool isBlank(QChar c)
{
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

bool containsLowered(const QString &text, const QString &loweredQuery)
{
    return text.toLower().contains(loweredQuery);
}

bool matches(const MTask &task, const QString &q)
{
    if (containsLowered(task.text, q) || containsLowered(task.description, q))
        return true;
    for (const QString &tag : task.tags) {
        if (tag.contains(q))
            return true;
    }
    return task.link && task.link->label && containsLowered(*task.link->label, q);
}

} // namespace

MainWindow::MainWindow(TaskStore *tasks, UIState *ui, TaskActions *actions, QObject *parent)
    : QObject(parent), tasks_(tasks), ui_(ui), actions_(actions), today_(DateISO::today())
{
    midnight_.setSingleShot(true);
    midnight_.setTimerType(Qt::PreciseTimer);
    connect(&midnight_, &QTimer::timeout, this, &MainWindow::takeToday);
    connect(tasks_, &TaskStore::openChanged, this, &MainWindow::sectionsChanged);
    connect(tasks_, &TaskStore::recentlyDoneChanged, this, &MainWindow::sectionsChanged);
    armMidnight();
}

void MainWindow::setView(ListView view)
{
    view_ = view;
    Q_EMIT viewChanged();
    Q_EMIT sectionsChanged();
}

void MainWindow::setScope(const QString &scope)
{
    scope_ = scope;
    Q_EMIT scopeChanged();
}

void MainWindow::setQuery(const QString &query)
{
    query_ = query;
    Q_EMIT queryChanged();
    Q_EMIT sectionsChanged();
}

void MainWindow::setOpenTaskId(const std::optional<QString> &id)
{
    openTaskId_ = id;
    Q_EMIT openTaskIdChanged();
}

void MainWindow::setCollapsed(const QSet<QString> &ids)
{
    collapsed_ = ids;
    Q_EMIT collapsedChanged();
    Q_EMIT sectionsChanged();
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

void MainWindow::takeToday()
{
    today_ = DateISO::today();
    Q_EMIT todayChanged();
    Q_EMIT sectionsChanged();
    armMidnight();
}

void MainWindow::armMidnight()
{
    // Early or late wake-ups are harmless: each run takes the day it finds
    // and waits for the next start of a day from there.
    const QDateTime now = Clock::now().toLocalTime();
    const QDateTime next = now.date().addDays(1).startOfDay();
    midnight_.start(std::chrono::milliseconds(std::max<qint64>(now.msecsTo(next), 0)));
}

void MainWindow::toggleCollapsed(const Section &section)
{
    QSet<QString> ids = collapsed_;
    if (!ids.remove(section.id))
        ids.insert(section.id);
    setCollapsed(ids);
}

bool MainWindow::isSearching(const QString &query)
{
    return std::any_of(query.cbegin(), query.cend(), [](QChar c) { return !isBlank(c); });
}

QList<MainWindow::Section> MainWindow::sections() const
{
    return sections(tasks_->open(), tasks_->recentlyDone(), view_, query_, today_);
}

QList<MainWindow::Section> MainWindow::sections(const QList<MTask> &open, const QList<MTask> &recentlyDone,
                                                ListView view, const QString &query, const QString &today)
{
    if (isSearching(query))
        return searchSections(open, recentlyDone, query);
    switch (view) {
    case ListView::dates: return dateSections(open, today);
    case ListView::tags: return tagSections(open);
    case ListView::completed: return completedSections(recentlyDone);
    }
    return {};
}

QList<MainWindow::Section> MainWindow::dateSections(const QList<MTask> &open, const QString &today)
{
    const QMap<MTask::Bucket, QList<MTask>> buckets = groupByBucket(open, today);
    QList<Section> result;
    for (const DateRow &row : dateRows) {
        const auto it = buckets.constFind(row.bucket);
        if (it == buckets.cend())
            continue;
        const QColor hue = row.hue();
        result.append(Section{MTask::rawValue(row.bucket), QString::fromLatin1(row.label),
                              SectionStyle{QString::fromLatin1(row.icon), hue,
                                           row.tintsLabel ? std::optional<QColor>(hue) : std::nullopt},
                              std::nullopt, *it, true});
    }
    return result;
}

QList<MainWindow::Section> MainWindow::tagSections(const QList<MTask> &open)
{
    QList<Section> result;
    for (TagGroup &group : groupByTag(open)) {
        if (group.tag) {
            const QString &tag = *group.tag;
            result.append(Section{group.key, QLatin1Char('#') + tag,
                                  SectionStyle{QStringLiteral("number"), TagColor::tagColor(tag), std::nullopt}, tag,
                                  std::move(group.items), false});
        } else {
            result.append(Section{group.key, QStringLiteral("No tag"),
                                  SectionStyle{QStringLiteral("cloud"), SystemColor::gray(), std::nullopt},
                                  std::nullopt, std::move(group.items), false});
        }
    }
    return result;
}

QList<MainWindow::Section> MainWindow::completedSections(const QList<MTask> &recentlyDone)
{
    QList<Section> result;
    QHash<QString, qsizetype> byDay;
    // The list runs newest first, so neighbours mostly share a day: work the
    // day out once per run of finish times inside one local day.
    qint64 dayStart = 0, dayEnd = 0;
    qsizetype current = -1;
    for (const MTask &task : recentlyDone) {
        const qint64 millis = task.doneAt.value_or(0);
        if (current < 0 || millis < dayStart || millis >= dayEnd) {
            const QDate date = QDateTime::fromMSecsSinceEpoch(millis).date();
            dayStart = date.startOfDay().toMSecsSinceEpoch();
            dayEnd = date.addDays(1).startOfDay().toMSecsSinceEpoch();
            const QString day = DateISO::toDayString(date);
            auto it = byDay.constFind(day);
            if (it == byDay.cend()) {
                it = byDay.insert(day, result.size());
                result.append(Section{donePrefix + day, DateISO::dayLabel(day).value_or(day),
                                      SectionStyle::completed(), std::nullopt, {}, false});
            }
            current = *it;
        }
        result[current].items.append(task);
    }
    // Day strings sort as dates; the prefix is the same for all.
    std::stable_sort(result.begin(), result.end(), [](const Section &a, const Section &b) { return a.id > b.id; });
    return result;
}

QList<MainWindow::Section> MainWindow::searchSections(const QList<MTask> &open, const QList<MTask> &recentlyDone,
                                                      const QString &query)
{
    const QString q = query.toLower();
    QList<MTask> hits = searchResults(open, q);
    const QList<MTask> doneHits = searchResults(recentlyDone, q);
    if (!doneHits.isEmpty()) {
        // A task being finished or reopened can sit in both lists for a
        // moment; its open copy is the one listed.
        QSet<QString> openIds;
        openIds.reserve(open.size());
        for (const MTask &task : open)
            openIds.insert(task.id);
        for (const MTask &task : doneHits) {
            if (!openIds.contains(task.id))
                hits.append(task);
        }
    }
    if (hits.isEmpty())
        return {};
    return {Section{QString::fromLatin1(resultsId), QStringLiteral("Results"), SectionStyle::search(), std::nullopt,
                    std::move(hits), false}};
}

QList<MTask> MainWindow::searchResults(const QList<MTask> &tasks, const QString &loweredQuery)
{
    QList<MTask> hits;
    for (const MTask &task : tasks) {
        if (matches(task, loweredQuery))
            hits.append(task);
    }
    return hits;
}

QMap<MTask::Bucket, QList<MTask>> MainWindow::groupByBucket(const QList<MTask> &tasks, const QString &today)
{
    const auto bounds = MTask::BucketBounds::forToday(today);
    QMap<MTask::Bucket, QList<MTask>> buckets;
    for (const MTask &task : tasks)
        buckets[MTask::bucket(task, bounds)].append(task);
    return buckets;
}

QList<MainWindow::TagGroup> MainWindow::groupByTag(const QList<MTask> &tasks)
{
    QList<TagGroup> groups;
    QHash<QString, qsizetype> byTag;
    QList<MTask> untagged;
    for (const MTask &task : tasks) {
        if (task.tags.isEmpty()) {
            untagged.append(task);
            continue;
        }
        const QString &tag = task.tags.first();
        auto it = byTag.constFind(tag);
        if (it == byTag.cend()) {
            it = byTag.insert(tag, groups.size());
            groups.append(TagGroup{tagPrefix + tag, tag, {}});
        }
        groups[*it].items.append(task);
    }
    if (groups.size() > 1) {
        QList<std::pair<QList<uint>, qsizetype>> order;
        order.reserve(groups.size());
        for (qsizetype i = 0; i < groups.size(); ++i)
            order.append({TextOrder::key(*groups[i].tag), i});
        std::stable_sort(order.begin(), order.end(),
                         [](const auto &a, const auto &b) { return a.first < b.first; });
        QList<TagGroup> sorted;
        sorted.reserve(groups.size() + 1);
        for (const auto &entry : order)
            sorted.append(std::move(groups[entry.second]));
        groups = std::move(sorted);
    }
    if (!untagged.isEmpty())
        groups.append(TagGroup{QString::fromLatin1(untaggedId), std::nullopt, std::move(untagged)});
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

QStringList MainWindow::sectionTaskIds(const Section &section)
{
    if (!section.groupByTag)
        return taskIds(section.items);
    QStringList ids;
    ids.reserve(section.items.size());
    for (const TagGroup &group : groupByTag(section.items))
        ids += taskIds(group.items);
    return ids;
}

QStringList MainWindow::visibleTaskIds(const QList<Section> &sections)
{
    QStringList ids;
    for (const Section &section : sections)
        ids += sectionTaskIds(section);
    return ids;
}

QStringList MainWindow::taskIds(const QList<MTask> &tasks)
{
    QStringList ids;
    ids.reserve(tasks.size());
    for (const MTask &task : tasks)
        ids.append(task.id);
    return ids;
}

QStringList MainWindow::walkOrder() const
{
    return visibleTaskIds(visibleSections(sections()));
}

std::optional<MTask> MainWindow::selectedTask() const
{
    if (!selectedId_)
        return std::nullopt;
    for (const QList<MTask> *list : {&tasks_->open(), &tasks_->recentlyDone()}) {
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

std::optional<QString> MainWindow::nextSelection(const QString &id, const QStringList &ids)
{
    const qsizetype k = indexOfId(id, ids).value_or(0);
    if (k + 1 < ids.size())
        return ids.at(k + 1);
    if (k >= 1)
        return ids.at(k - 1);
    return std::nullopt;
}

namespace {

// A task write started from a key press: its outcome lands in the store's
// lastError, so nothing waits for it.
void startWrite(QCoro::Task<void> &&write, QObject *context)
{
    QCoro::connect(std::move(write), context, [] {});
}

} // namespace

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

    if (key == Key::up || key == Key::down) {
        const QStringList ids = walkOrder();
        if (ids.isEmpty())
            return false;
        const auto at = selectedId_ ? indexOfId(*selectedId_, ids) : std::nullopt;
        qsizetype next;
        if (at)
            next = key == Key::down ? std::min(*at + 1, ids.size() - 1) : std::max<qsizetype>(*at - 1, 0);
        else
            next = key == Key::down ? 0 : ids.size() - 1;
        setSelectedId(ids.at(next));
        return true;
    }

    const std::optional<MTask> task = selectedTask();
    if (!task)
        return false;
    switch (key) {
    case Key::space:
        if (task->done) {
            startWrite(actions_->update(*task, docdb::Map{{QStringLiteral("done"), docdb::Value(false)}}), this);
            return true;
        }
        setSelectedId(nextSelection(task->id, walkOrder()));
        startWrite(actions_->complete(*task), this);
        return true;
    case Key::enter:
    case Key::cmdEnter:
        setOpenTaskId(task->id);
        return true;
    case Key::remove:
        setSelectedId(nextSelection(task->id, walkOrder()));
        startWrite(actions_->remove(*task), this);
        return true;
    case Key::today:
        if (task->done)
            return false;
        startWrite(actions_->toggleToday(*task), this);
        return true;
    default:
        return false;
    }
}
