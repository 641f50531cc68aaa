#include "TaskStore.h"

#include "Clock.h"
#include "DateISO.h"
#include "DocDb.h"
#include "ListSplice.h"
#include "MockMember.h"
#include "TabsAndSpaces.h"

#include <QHashSeed>
#include <QPointer>
#include <QScopeGuard>

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

using docdb::Array;
using docdb::Map;
using docdb::Value;

class TaskStore::Records
{
public:
    // The tasks of the snapshot's documents in its order, untitled ones left
    // out. A document whose data is that of the last read or patch keeps its
    // task from `listed`, the list they made; the others are read afresh.
    // `same` tells whether the snapshot held exactly the documents of the
    // last read, each with the same data.
    std::vector<TaskList::Ref> read(const docdb::QuerySnapshot &snapshot, const TaskList &listed, bool *same = nullptr)
    {
        const bool first = m_pass == 0;
        ++m_pass;
        bool unchanged = !first;
        QHash<QStringView, const TaskList::Ref *> byId;
        if (!first) {
            byId.reserve(listed.size());
            for (const TaskList::Ref &task : listed.refs())
                byId.insert(task->id, &task);
        }
        std::vector<TaskList::Ref> tasks;
        tasks.reserve(size_t(snapshot.documents.size()));
        m_entries.reserve(size_t(snapshot.documents.size()));
        for (const docdb::DocumentSnapshot &document : snapshot.documents) {
            Entry &entry = m_entries[document.path];
            // Unchanged data is mostly the same shared map: compared at once.
            // A path named twice counts as a change.
            if (entry.pass == m_pass)
                unchanged = false;
            const TaskList::Ref *kept = nullptr;
            if (entry.pass != 0 && entry.data == document.data) {
                kept = entry.listed && entry.titled ? byId.value(entry.id) : nullptr;
            } else {
                entry.data = document.data;
                unchanged = false;
            }
            entry.pass = m_pass;
            if (kept) {
                tasks.push_back(*kept);
            } else if (std::optional<MTask> task = MTask::fromDocument(document.id, document.data)) {
                entry.take(*task);
                tasks.emplace_back(std::move(*task));
            } else {
                entry.take(std::nullopt);
            }
        }
        if (m_entries.size() > size_t(snapshot.documents.size())) {
            std::erase_if(m_entries, [this](const auto &item) { return item.second.pass != m_pass; });
            unchanged = false;
        }
        if (same)
            *same = unchanged;
        return tasks;
    }

    // Applies the snapshot's changes to the records the last read or patch
    // left, when they fit them: each added document new, each modified or
    // removed one held, and then every document of the snapshot held. Fills
    // `delta` with the titled tasks that came, changed or went, and `coming`
    // with the tasks of those that came or changed. False, with nothing
    // touched, when the changes do not fit. `leaving` gets the id and order
    // each task that changed or went had.
    bool patch(const docdb::QuerySnapshot &snapshot, OpenDelta &delta, std::vector<TaskList::Ref> &coming,
               std::vector<std::pair<QString, double>> &leaving)
    {
        m_patched.clear();
        if (m_pass == 0)
            return false;
        qsizetype size = qsizetype(m_entries.size());
        QSet<QStringView> named;
        named.reserve(snapshot.changes.size());
        for (const docdb::DocumentChange &change : snapshot.changes) {
            const QString &path = change.document.path;
            if (named.contains(path))
                return false;
            named.insert(path);
            const bool held = m_entries.find(path) != m_entries.end();
            if (held == (change.type == docdb::DocumentChange::Type::Added))
                return false;
            size += change.type == docdb::DocumentChange::Type::Added;
            size -= change.type == docdb::DocumentChange::Type::Removed;
        }
        if (size != snapshot.documents.size())
            return false;
        for (const docdb::DocumentChange &change : snapshot.changes) {
            const docdb::DocumentSnapshot &document = change.document;
            if (change.type == docdb::DocumentChange::Type::Removed) {
                const auto held = m_entries.find(document.path);
                if (held->second.titled) {
                    delta.removed.insert(held->second.id);
                    leaving.emplace_back(held->second.id, held->second.order);
                }
                m_entries.erase(held);
                continue;
            }
            Entry &entry = m_entries[document.path];
            if (entry.pass != 0 && entry.data == document.data)
                continue;
            const bool was = entry.pass != 0 && entry.titled;
            if (was)
                leaving.emplace_back(entry.id, entry.order);
            entry.data = document.data;
            entry.pass = m_pass;
            m_patched.push_back(document.path);
            if (std::optional<MTask> task = MTask::fromDocument(document.id, document.data)) {
                (was ? delta.changed : delta.added).insert(task->id);
                entry.take(*task);
                coming.emplace_back(std::move(*task));
            } else {
                entry.take(std::nullopt);
                if (was)
                    delta.removed.insert(document.id);
            }
        }
        return true;
    }

    // The list the last patch was made for was not made from it: the
    // documents it changed are read afresh by the next read.
    void unlistPatched()
    {
        for (const QString &path : m_patched)
            if (auto entry = m_entries.find(path); entry != m_entries.end())
                entry->second.listed = false;
    }

    void clear()
    {
        m_entries.clear();
        m_patched.clear();
        m_pass = 0;
    }

private:
    // What a document's task is found and placed by; the task itself is in
    // the store's list alone.
    struct Entry
    {
        docdb::Map data;
        QString id;
        double order = 0;
        bool titled = false;
        // Its task in the list the last read or patch made is that of data.
        bool listed = false;
        quint64 pass = 0;

        void take(const std::optional<MTask> &task)
        {
            titled = task.has_value();
            id = task ? task->id : QString();
            order = task ? task->order : 0;
            listed = true;
        }
    };
    struct PathHash
    {
        size_t operator()(const QString &path) const noexcept { return qHash(path, QHashSeed::globalSeed()); }
    };
    std::unordered_map<QString, Entry, PathHash> m_entries; // by document path
    std::vector<QString> m_patched; // paths the last patch read
    quint64 m_pass = 0;
};

namespace {

template<typename Keep>
TaskList keptIf(const TaskList &tasks, Keep keep)
{
    TaskList kept;
    for (const TaskList::Ref &task : tasks.refs())
        if (keep(*task))
            kept.append(task);
    return kept;
}

TaskList moved(std::vector<TaskList::Ref> &tasks)
{
    TaskList list;
    list.reserve(qsizetype(tasks.size()));
    for (TaskList::Ref &task : tasks)
        list.append(std::move(task));
    return list;
}

// Ascending by order; equal orders keep the delivered order.
TaskList sortedByOrder(std::vector<TaskList::Ref> &tasks)
{
    const auto byOrder = [](const TaskList::Ref &a, const TaskList::Ref &b) { return a->order < b->order; };
    if (std::is_sorted(tasks.cbegin(), tasks.cend(), byOrder))
        return moved(tasks);
    // The keys side by side: no trip to each task on every comparison.
    std::vector<std::pair<double, size_t>> keyed;
    keyed.reserve(tasks.size());
    for (size_t i = 0; i < tasks.size(); ++i)
        keyed.emplace_back(tasks[i]->order, i);
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    TaskList list;
    list.reserve(qsizetype(tasks.size()));
    for (const auto &[order, i] : keyed)
        list.append(std::move(tasks[i]));
    return list;
}

qint64 startOfTodayMillis()
{
    return DateISO::startOfDay(DateISO::today()).value_or(Clock::now()).toMSecsSinceEpoch();
}

Value optionalText(const std::optional<QString> &text)
{
    return text ? Value(*text) : Value(nullptr);
}

} // namespace

TaskStore::TaskStore(QObject *parent)
    : LiveStore(parent)
    , m_openRecords(std::make_unique<Records>())
    , m_doneRecords(std::make_unique<Records>())
{
}

TaskStore::~TaskStore() = default;

std::optional<docdb::Result<docdb::CollectionReference>> TaskStore::collection() const
{
    return orgCollection(QStringLiteral("personalTasks"));
}

void TaskStore::start(const QString &orgId, const QString &uid)
{
    stop();
    m_orgId = orgId;
    m_uid = uid;
    const auto tasks = collection();
    if (failed(*tasks))
        return;
    const DateISO::Quarter quarter = DateISO::currentQuarter();
    const docdb::Query mine = tasks->value()
                                  .whereEqualTo(QStringLiteral("ownerId"), uid)
                                  .whereEqualTo(QStringLiteral("year"), quarter.year)
                                  .whereEqualTo(QStringLiteral("quarter"), quarter.quarter);
    m_openListener.listen(mine.whereEqualTo(QStringLiteral("done"), false)
                              .addSnapshotListener(this, [this](const docdb::Result<docdb::QuerySnapshot> &delivery) {
                                  applyOpenSnapshot(delivery);
                              }));
    const qint64 windowStart = startOfTodayMillis() - doneWindowMillis;
    m_doneListener.listen(mine.whereEqualTo(QStringLiteral("done"), true)
                              .whereGreaterThanOrEqualTo(QStringLiteral("doneAt"), windowStart)
                              .orderBy(QStringLiteral("doneAt"), true)
                              .addSnapshotListener(this, [this](const docdb::Result<docdb::QuerySnapshot> &delivery) {
                                  applyDoneSnapshot(delivery);
                              }));
}

void TaskStore::stop()
{
    m_sample.reset();
    m_openListener.remove();
    m_doneListener.remove();
    m_openRecords->clear();
    m_doneRecords->clear();
    m_openDelivered = false;
    setOpen({});
    setRecentlyDone({});
    setLoaded(false);
    m_orgId.reset();
    m_uid.reset();
}

void TaskStore::applyOpenSnapshot(const docdb::Result<docdb::QuerySnapshot> &delivery)
{
    if (failed(delivery)) {
        // The listener starts over after an error: its next delivery is read whole.
        m_openDelivered = false;
        return;
    }
    OpenDelta delta;
    if (std::optional<TaskList> patched = patchedOpen(delivery.value(), delta)) {
        setOpen(std::move(*patched), std::move(delta));
    } else {
        bool same = false;
        std::vector<TaskList::Ref> tasks = m_openRecords->read(delivery.value(), m_open, &same);
        // A delivery naming no changes whose documents are those of the last
        // one (a write of the member's own confirmed, say) keeps the list, and
        // what readers worked out from it. With changes named, the records
        // may already be patched to the snapshot while the list is not.
        if (same && m_openDelivered && delivery.value().changes.isEmpty()) {
            setLoaded(true);
            Q_EMIT openChanged();
            return;
        }
        setOpen(sortedByOrder(tasks));
        // A second list of the same tasks for the next patch to work in: a
        // patch then moves the pointers it shifts instead of copying the
        // whole list (the readers share the current one).
        m_spare = m_open;
        m_spare.detach();
        m_spareBehind = false;
        m_openOrdered = std::none_of(m_open.cbegin(), m_open.cend(), [](const MTask &task) { return std::isnan(task.order); });
    }
    m_openDelivered = true;
    setLoaded(true);
}

std::optional<TaskList> TaskStore::patchedOpen(const docdb::QuerySnapshot &snapshot, OpenDelta &delta)
{
    // Changes to most of the list (a reset lists every document) cost less
    // read whole than placed.
    const qsizetype few = qMax<qsizetype>(32, qMax(snapshot.documents.size(), m_open.size()) / 2);
    if (!m_openDelivered || snapshot.changes.isEmpty() || snapshot.changes.size() > few)
        return std::nullopt;
    std::vector<TaskList::Ref> coming;
    std::vector<std::pair<QString, double>> leaving;
    if (!m_openRecords->patch(snapshot, delta, coming, leaving))
        return std::nullopt;
    // The records now match the snapshot, so a whole read from here on gives
    // the same list, reading afresh the tasks this patch read. That read is
    // needed where an order is shared or not a number: equal orders go in
    // delivered order, which only the snapshot's documents tell.
    bool placed = false;
    const auto unlisted = qScopeGuard([&] {
        if (!placed)
            m_openRecords->unlistPatched();
    });
    const auto byOrder = [](const TaskList::Ref &a, const TaskList::Ref &b) { return a->order < b->order; };
    std::sort(coming.begin(), coming.end(), byOrder);
    for (size_t i = 0; i < coming.size(); ++i) {
        if (std::isnan(coming[i]->order) || (i > 0 && coming[i - 1]->order == coming[i]->order))
            return std::nullopt;
    }
    if (!m_openOrdered)
        return std::nullopt;
    // The list is in order, so each task leaving is found by its order.
    const auto below = [](const MTask &task, double order) { return task.order < order; };
    for (const auto &[id, order] : leaving) {
        auto at = std::lower_bound(m_open.cbegin(), m_open.cend(), order, below);
        while (at != m_open.cend() && at->order == order && at->id != id)
            ++at;
        if (at == m_open.cend() || at->id != id)
            return std::nullopt;
        delta.left.append(at - m_open.cbegin());
    }
    std::sort(delta.left.begin(), delta.left.end());
    // Each task that comes goes after the kept tasks of lower order and the
    // tasks coming before it.
    for (size_t rank = 0; rank < coming.size(); ++rank) {
        const double order = coming[rank]->order;
        const qsizetype at = std::lower_bound(m_open.cbegin(), m_open.cend(), order, below) - m_open.cbegin();
        for (qsizetype same = at; same < m_open.size() && m_open.at(same).order == order; ++same) {
            if (!std::binary_search(delta.left.cbegin(), delta.left.cend(), same))
                return std::nullopt;
        }
        const qsizetype leftBelow = std::lower_bound(delta.left.cbegin(), delta.left.cend(), at) - delta.left.cbegin();
        delta.came.append(at - leftBelow + qsizetype(rank));
    }

    // The spare list is brought to the current one, then the changes are
    // worked into it.
    if (m_spareBehind && m_spare.isDetached() && m_openDelta) {
        applyDelta(m_spare, *m_openDelta, [this](qsizetype at) -> const TaskList::Ref & { return m_open.ref(at); });
        m_spareBehind = false;
    }
    placed = true;
    TaskList tasks;
    if (!m_spareBehind && m_spare.isDetached() && m_spare.size() == m_open.size()) {
        tasks = std::exchange(m_spare, {});
        applyDelta(tasks, delta, [&coming, &delta](qsizetype at) -> const TaskList::Ref & {
            return coming[size_t(std::lower_bound(delta.came.cbegin(), delta.came.cend(), at) - delta.came.cbegin())];
        });
        return tasks;
    }
    // No spare list to work in: the kept tasks are listed afresh.
    tasks.reserve(m_open.size() - delta.left.size() + qsizetype(coming.size()));
    auto next = coming.cbegin();
    auto left = delta.left.cbegin();
    for (qsizetype i = 0; i < m_open.size(); ++i) {
        if (left != delta.left.cend() && *left == i) {
            ++left;
            continue;
        }
        for (; next != coming.cend() && (*next)->order < m_open.at(i).order; ++next)
            tasks.append(*next);
        tasks.append(m_open.ref(i));
    }
    for (; next != coming.cend(); ++next)
        tasks.append(*next);
    return tasks;
}

template<typename Came>
void TaskStore::applyDelta(TaskList &tasks, const OpenDelta &delta, Came came)
{
    // Tasks changed in their places are replaced there; otherwise the
    // leaving ones are taken out and the coming ones put in, the tasks
    // between moving along in blocks.
    QList<TaskList::Ref> &refs = tasks.refs();
    if (delta.left == delta.came) {
        for (qsizetype at : delta.came)
            refs[at] = came(at);
        return;
    }
    ListSplice::apply(refs, delta.left, delta.came, came);
}

void TaskStore::applyDoneSnapshot(const docdb::Result<docdb::QuerySnapshot> &delivery)
{
    if (failed(delivery))
        return;
    std::vector<TaskList::Ref> tasks = m_doneRecords->read(delivery.value(), m_recentlyDone);
    setRecentlyDone(moved(tasks));
}

TaskList TaskStore::overdue() const
{
    return dayLists().overdue;
}

TaskList TaskStore::today() const
{
    return dayLists().today;
}

const TaskStore::DayLists &TaskStore::dayLists() const
{
    const QString day = DateISO::today();
    if (m_dayLists.serial == m_openSerial && m_dayLists.day == day)
        return m_dayLists;
    DayLists lists;
    lists.day = day;
    lists.serial = m_openSerial;
    const auto bounds = MTask::BucketBounds::forToday(day);
    for (const TaskList::Ref &task : m_open.refs()) {
        switch (MTask::bucket(*task, bounds)) {
        case MTask::Bucket::overdue: lists.overdue.append(task); break;
        case MTask::Bucket::today: lists.today.append(task); break;
        default: break;
        }
    }
    m_dayLists = std::move(lists);
    return m_dayLists;
}

int TaskStore::overdueCount() const
{
    return counts().overdue;
}

int TaskStore::todayCount() const
{
    return counts().today;
}

const TaskStore::Counts &TaskStore::counts() const
{
    const QString day = DateISO::today();
    if (m_counts.day == day)
        return m_counts;
    Counts counts{day};
    const auto bounds = MTask::BucketBounds::forToday(day);
    for (const MTask &task : m_open) {
        switch (MTask::bucket(task, bounds)) {
        case MTask::Bucket::overdue: ++counts.overdue; break;
        case MTask::Bucket::today: ++counts.today; break;
        default: break;
        }
    }
    m_counts = std::move(counts);
    return m_counts;
}

TaskList TaskStore::doneToday() const
{
    const qint64 start = startOfTodayMillis();
    return keptIf(m_recentlyDone, [start](const MTask &task) { return task.doneAt.value_or(0) >= start; });
}

namespace {

struct MockSpec
{
    const char *id;
    const char *text;
    std::optional<int> dueInDays;
    bool onToday;
    QStringList tags;
    const char *linkLabel;
    const char *priority;
    int steps;
    bool done;
};

Map mockDocument(const MockSpec &spec, const QString &today, const DateISO::Quarter &quarter)
{
    const QString id = QString::fromLatin1(spec.id);
    Array tags;
    for (const QString &tag : spec.tags)
        tags.append(tag);
    Map data{
        {QStringLiteral("ownerId"), MockMember::uid},
        {QStringLiteral("createdBy"), MockMember::uid},
        {QStringLiteral("year"), quarter.year},
        {QStringLiteral("quarter"), quarter.quarter},
        {QStringLiteral("text"), QString::fromUtf8(spec.text)},
        {QStringLiteral("done"), spec.done},
        {QStringLiteral("tags"), tags},
        {QStringLiteral("repeat"), QStringLiteral("none")},
        // Differs from launch to launch: the hash is seeded per process.
        {QStringLiteral("order"), qint64(qHash(id, QHashSeed::globalSeed())) % 1000},
    };
    if (spec.dueInDays)
        data.insert(QStringLiteral("dueDate"), DateISO::addingDays(*spec.dueInDays, today));
    if (spec.onToday)
        data.insert(QStringLiteral("todayDate"), today);
    if (spec.linkLabel)
        data.insert(QStringLiteral("link"), Map{{QStringLiteral("objId"), QStringLiteral("o1")},
                                                {QStringLiteral("krId"), QStringLiteral("k1")},
                                                {QStringLiteral("label"), QString::fromUtf8(spec.linkLabel)}});
    if (spec.priority)
        data.insert(QStringLiteral("priority"), QString::fromLatin1(spec.priority));
    if (spec.steps > 0) {
        Array steps;
        for (int n = 0; n < spec.steps; ++n)
            steps.append(Map{{QStringLiteral("id"), QStringLiteral("s%1").arg(n)},
                             {QStringLiteral("text"), QStringLiteral("Step %1").arg(n)},
                             {QStringLiteral("done"), n == 0}});
        data.insert(QStringLiteral("subtasks"), steps);
    }
    if (spec.done)
        data.insert(QStringLiteral("doneAt"), Clock::nowMillis() - 3600000 * qint64(id.size()));
    return data;
}

} // namespace

void TaskStore::loadMock()
{
    const QString today = DateISO::today();
    const DateISO::Quarter quarter = DateISO::currentQuarter();
    static const MockSpec open[] = {
        {"a1", "Build the win-back list for expired trials", -5, false, {"growth"},
         "kr2.1 · Run a win-back on expired trials", nullptr, 0, false},
        {"a2", "Score trials on activation depth", -2, false, {"growth", "data"},
         "kr3.1 · Draft articles for the top 20 questions", nullptr, 0, false},
        {"a3", "Clear the dependency upgrade backlog", -1, false, {"maintenance"}, nullptr, nullptr, 0, false},
        {"b1", "Write the top-20 help articles", 0, false, {"support", "docs"},
         "kr3.2 · Tune fallbacks for unanswered chats", "high", 3, false},
        {"b2", "Reply to the two design candidates", std::nullopt, true, {"hiring"}, nullptr, nullptr, 0, false},
        {"c1", "Interview two candidates for the design role", 3, false, {"hiring"}, nullptr, nullptr, 0, false},
        {"d1", "Move the upgrade prompt to the value moment", 9, false, {"growth"},
         "kr1.2 · Cut the setup wizard from 6 steps to 3", nullptr, 0, false},
        {"d2", "Ship the deck friday", 12, false, {"growth"}, nullptr, nullptr, 0, false},
        {"e1", "Read the Q4 planning doc", std::nullopt, false, {}, nullptr, nullptr, 0, false},
    };
    static const MockSpec done[] = {
        {"z1", "Send the weekly investor note", std::nullopt, false, {"ops"}, nullptr, nullptr, 0, true},
        {"z2", "Fix the broadcast tagging bug", std::nullopt, false, {"product"}, nullptr, nullptr, 0, true},
    };
    m_sample.emplace();
    for (const MockSpec &spec : open)
        m_sample->put(QString::fromLatin1(spec.id), mockDocument(spec, today, quarter));
    for (const MockSpec &spec : done)
        m_sample->put(QString::fromLatin1(spec.id), mockDocument(spec, today, quarter));
    m_openDelivered = false;
    showSample();
    setLoaded(true);
}

void TaskStore::showSample()
{
    QList<MTask> open;
    QList<MTask> done;
    for (const auto &[id, data] : m_sample->documents()) {
        if (auto task = MTask::fromDocument(id, data))
            (task->done ? done : open).append(std::move(*task));
    }
    // Open ones as they were put (the views sort them), done newest first as
    // the listener's query gives them.
    std::stable_sort(done.begin(), done.end(),
                     [](const MTask &a, const MTask &b) { return a.doneAt.value_or(0) > b.doneAt.value_or(0); });
    setOpen(std::move(open));
    setRecentlyDone(std::move(done));
}

Map TaskStore::newTaskData(const NewTask &task) const
{
    const QString owner = m_sample ? QString(MockMember::uid) : m_uid.value_or(QString());
    const DateISO::Quarter quarter = DateISO::currentQuarter();
    const QString today = DateISO::today();
    Value linkValue(nullptr);
    if (task.link) {
        Map parts;
        if (task.link->objId)
            parts.insert(QStringLiteral("objId"), *task.link->objId);
        if (task.link->krId)
            parts.insert(QStringLiteral("krId"), *task.link->krId);
        if (task.link->initId)
            parts.insert(QStringLiteral("initId"), *task.link->initId);
        if (task.link->label)
            parts.insert(QStringLiteral("label"), *task.link->label);
        linkValue = parts;
    }
    Array tagValues;
    for (const QString &tag : normalizeTags(task.tags))
        tagValues.append(tag);
    return Map{
        {QStringLiteral("ownerId"), owner},
        {QStringLiteral("createdBy"), owner},
        {QStringLiteral("year"), quarter.year},
        {QStringLiteral("quarter"), quarter.quarter},
        {QStringLiteral("text"), task.text},
        {QStringLiteral("done"), false},
        {QStringLiteral("dueDate"), optionalText(task.dueDate)},
        {QStringLiteral("link"), linkValue},
        {QStringLiteral("description"), task.description},
        {QStringLiteral("tags"), tagValues},
        {QStringLiteral("subtasks"), task.steps},
        {QStringLiteral("todayDate"), task.onToday ? Value(today) : Value(nullptr)},
        {QStringLiteral("repeat"), task.repeat},
        {QStringLiteral("priority"), optionalText(task.priority)},
        {QStringLiteral("effort"), optionalText(task.effort)},
        {QStringLiteral("rescheduleCount"), 0},
        {QStringLiteral("todayCount"), task.onToday ? 1 : 0},
        {QStringLiteral("linkVerdict"), task.linkVerdict ? Value(*task.linkVerdict) : Value(nullptr)},
        {QStringLiteral("order"), double(Clock::nowMillis())},
        {QStringLiteral("createdAt"), docdb::ServerTimestamp{}},
    };
}

QCoro::Task<std::optional<QString>> TaskStore::add(NewTask task)
{
    if (m_sample) {
        const QString id = m_sample->add(newTaskData(task));
        showSample();
        co_return id;
    }
    const auto tasks = collection();
    if (!tasks || !m_uid)
        co_return std::nullopt;
    if (failed(*tasks))
        co_return std::nullopt;
    const Map document = newTaskData(task);
    QPointer<TaskStore> self(this);
    const docdb::Result<QString> added = co_await tasks->value().add(document);
    if (added.ok())
        co_return added.value();
    if (self)
        self->setLastError(added.error().description);
    co_return std::nullopt;
}

Map TaskStore::withDerivedFields(const MTask &task, Map fields)
{
    if (const auto done = fields.constFind(QStringLiteral("done")); done != fields.cend() && done->isBool()) {
        fields.insert(QStringLiteral("doneAt"),
                      done->toBool() ? Value(task.doneAt.value_or(Clock::nowMillis())) : Value(nullptr));
    }
    if (const auto due = fields.constFind(QStringLiteral("dueDate")); due != fields.cend() && due->isString()) {
        if (task.dueDate && *task.dueDate < due->toString())
            fields.insert(QStringLiteral("rescheduleCount"), task.rescheduleCount + 1);
    }
    if (const auto onDay = fields.constFind(QStringLiteral("todayDate")); onDay != fields.cend() && onDay->isString()) {
        if (task.todayDate != onDay->toString())
            fields.insert(QStringLiteral("todayCount"), task.todayCount + 1);
    }
    return fields;
}

QCoro::Task<void> TaskStore::update(MTask task, Map fields)
{
    if (m_sample) {
        if (m_sample->update(task.id, withDerivedFields(task, std::move(fields))))
            showSample();
        co_return;
    }
    // Detached: nothing to write.
    if (!collection())
        co_return;
    const auto document = taskDocument(task.id);
    if (!document)
        co_return;
    const Map written = withDerivedFields(task, std::move(fields));
    QPointer<TaskStore> self(this);
    const docdb::Status status = co_await document->update(written);
    if (status && self)
        self->setLastError(status->description);
}

std::optional<docdb::DocumentReference> TaskStore::taskDocument(const QString &id)
{
    const auto tasks = collection();
    if (!tasks)
        return std::nullopt;
    if (failed(*tasks))
        return std::nullopt;
    const auto document = tasks->value().document(id);
    if (failed(document))
        return std::nullopt;
    return document.value();
}

std::optional<TaskStore::NewTask> TaskStore::nextOccurrenceOf(const MTask &task)
{
    if (!task.repeats())
        return std::nullopt;
    const auto next = MTask::nextOccurrence(task.repeatRule, task.dueDate, DateISO::today());
    if (!next)
        return std::nullopt;
    Array steps;
    for (const MTask::Subtask &step : std::as_const(task.subtasks)) {
        Map entry;
        entry.insert(QStringLiteral("id"), step.id);
        entry.insert(QStringLiteral("text"), step.text);
        entry.insert(QStringLiteral("done"), false);
        steps.append(entry);
    }
    return NewTask{.text = task.text,
                   .tags = task.tags,
                   .dueDate = next,
                   .onToday = false,
                   .link = task.link,
                   .repeat = task.repeatRule,
                   .description = task.description,
                   .steps = std::move(steps),
                   .priority = std::nullopt,
                   .effort = std::nullopt,
                   .linkVerdict = task.linkVerdict};
}

QCoro::Task<void> TaskStore::complete(MTask task)
{
    Map done;
    done.insert(QStringLiteral("done"), true);
    if (m_sample) {
        const bool changed = m_sample->update(task.id, withDerivedFields(task, std::move(done)));
        if (const std::optional<NewTask> following = nextOccurrenceOf(task); changed && following)
            m_sample->add(newTaskData(*following));
        if (changed)
            showSample();
        co_return;
    }
    // Detached: nothing to write.
    if (!collection())
        co_return;
    const auto document = taskDocument(task.id);
    if (!document)
        co_return;
    docdb::WriteBatch batch;
    batch.update(*document, withDerivedFields(task, std::move(done)));
    // The next occurrence goes in the same batch as the done state: the
    // listeners show both at once, and both land or neither does, however
    // the app ends before the service has them.
    std::optional<docdb::DocumentReference> next;
    Map nextData;
    if (const std::optional<NewTask> following = nextOccurrenceOf(task); following && m_uid) {
        next = collection()->value().newDocument();
        nextData = newTaskData(*following);
        batch.create(*next, nextData);
    }
    QPointer<TaskStore> self(this);
    const docdb::Status status = co_await batch.commit();
    if (!status || !self)
        co_return;
    self->setLastError(status->description);
    // A task deleted meanwhile still gets its next occurrence, on its own.
    if (status->code == docdb::Error::NotFound && next) {
        const docdb::Status alone = co_await next->create(nextData);
        if (alone && self)
            self->setLastError(alone->description);
    }
}

QCoro::Task<void> TaskStore::toggleToday(MTask task)
{
    const QString today = DateISO::today();
    Map fields;
    fields.insert(QStringLiteral("todayDate"), task.todayDate == today ? Value(nullptr) : Value(today));
    co_await update(std::move(task), std::move(fields));
}

QCoro::Task<void> TaskStore::reschedule(MTask task, QString day)
{
    Map fields;
    fields.insert(QStringLiteral("dueDate"), day);
    fields.insert(QStringLiteral("todayDate"), nullptr);
    co_await update(std::move(task), std::move(fields));
}

QCoro::Task<void> TaskStore::remove(MTask task)
{
    if (m_sample) {
        m_sample->remove(task.id);
        showSample();
        co_return;
    }
    const auto document = taskDocument(task.id);
    if (!document)
        co_return;
    QPointer<TaskStore> self(this);
    const docdb::Status status = co_await document->remove();
    if (status && self)
        self->setLastError(status->description);
}

QStringList TaskStore::normalizeTags(const QStringList &tags)
{
    QSet<QString> seen;
    return normalizeTags(tags, seen);
}

QStringList TaskStore::normalizeTags(const QStringList &tags, QSet<QString> &seen)
{
    QStringList kept;
    for (const QString &tag : tags) {
        QString normal = TabsAndSpaces::trimmed(tag).toLower();
        qsizetype hashes = 0;
        while (hashes < normal.size() && normal.at(hashes) == u'#')
            ++hashes;
        normal.remove(0, hashes);
        if (normal.isEmpty() || seen.contains(normal))
            continue;
        seen.insert(normal);
        kept.append(normal);
    }
    return kept;
}

void TaskStore::setOpen(TaskList tasks, std::optional<OpenDelta> delta)
{
    // The list before is one delta behind a patched list; a list read whole
    // makes its own spare.
    m_spare = std::exchange(m_open, std::move(tasks));
    m_spareBehind = delta.has_value();
    if (!m_spareBehind)
        m_spare = {};
    m_openDelta = std::move(delta);
    ++m_openSerial;
    // Counted now, so every reader of this announcement shares one pass; a
    // patch of the same day's list recounts only the tasks it moved.
    if (m_openDelta && m_counts.day == DateISO::today()) {
        const auto bounds = MTask::BucketBounds::forToday(m_counts.day);
        const auto count = [&](const MTask &task, int step) {
            switch (MTask::bucket(task, bounds)) {
            case MTask::Bucket::overdue: m_counts.overdue += step; break;
            case MTask::Bucket::today: m_counts.today += step; break;
            default: break;
            }
        };
        for (qsizetype i : std::as_const(m_openDelta->left))
            count(m_spare.at(i), -1);
        for (qsizetype i : std::as_const(m_openDelta->came))
            count(m_open.at(i), 1);
    } else {
        m_counts = {};
        counts();
    }
    Q_EMIT openChanged();
}

void TaskStore::setRecentlyDone(TaskList tasks)
{
    m_recentlyDone = std::move(tasks);
    ++m_doneSerial;
    Q_EMIT recentlyDoneChanged();
}

// Announced on a change only: every delivery sets it, and its readers
// already hear of each delivery through openChanged.
void TaskStore::setLoaded(bool loaded)
{
    if (m_loaded == loaded)
        return;
    m_loaded = loaded;
    Q_EMIT loadedChanged();
}
