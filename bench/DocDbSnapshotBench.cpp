// Applying a large listen result: the first view of 10,000 documents and one
// changed document delivered on top of it, the whole way the sync engine
// takes it (the watch messages gathered into a remote event, the server's
// documents updated, the pending writes laid over, the view updated).
// WholeDeliveryToTheTaskStore goes on to the task store and the tray's
// counts, as a delivery to the open-tasks listener does in the app.
//
// The figures before the view learnt to update from what changed were taken
// with the same data on this project's machines (RelWithDebInfo, at the
// commit before the change); the bench prints now ÷ before. For a stable
// figure count instructions of the delivery alone:
//   valgrind --tool=callgrind --collect-atstart=no --toggle-collect='*deliverOneChange*' bench_docdb_snapshot --benchmark_filter=OneChange
// and divide the inclusive count by deliverOneChange's calls.
#include "Clock.h"
#include "DateISO.h"
#include "TaskStore.h"

#include <Result.h>
#include <core/Overlay.h>
#include <core/QueryView.h>
#include <core/RemoteDocuments.h>
#include <remote/WatchChangeAggregator.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

using namespace docdb;

namespace {

constexpr int kTarget = 2;

// One delivery before the rework: filter, sort and diff of the whole result.
// Ordered by doneAt: 40.4 ms, 221.3 M instructions; by path only: 88-100 ms,
// 822.8 M instructions.
constexpr double kBeforeOrderedMs = 40.4;
constexpr double kBeforeByPathMs = 88.2;

DocumentSnapshot task(int i, const QString &text)
{
    DocumentSnapshot doc;
    doc.id = QStringLiteral("task%1").arg(i, 5, 10, QLatin1Char('0'));
    doc.path = QStringLiteral("orgs/o1/personalTasks/") + doc.id;
    doc.exists = true;
    doc.data = Map{{"ownerId", "U"}, {"year", 2026}, {"quarter", 4}, {"done", true},
                   {"doneAt", qint64(1765000000000 + (i * 7919) % 100000)}, {"text", text},
                   {"tags", Array{"work", "q4"}}};
    return doc;
}

// An open task of the member: due days spread over three months around the
// pinned day, every seventh on today's list.
DocumentSnapshot openTask(int i, const QString &text)
{
    DocumentSnapshot doc;
    doc.id = QStringLiteral("task%1").arg(i, 5, 10, QLatin1Char('0'));
    doc.path = QStringLiteral("orgs/o1/personalTasks/") + doc.id;
    doc.exists = true;
    doc.data = Map{{"ownerId", "U"}, {"year", 2026}, {"quarter", 1}, {"done", false}, {"text", text},
                   {"order", double(1765000000000 + (i * 7919) % 100000)}, {"tags", Array{"work", "q1"}},
                   {"repeat", "none"}};
    if (i % 5)
        doc.data.insert("dueDate", DateISO::addingDays((i * 37) % 91 - 30));
    if (i % 7 == 0)
        doc.data.insert("todayDate", DateISO::today());
    return doc;
}

model::QueryShape openTasks()
{
    model::QueryShape shape;
    shape.collection = *model::ResourcePath::parse("orgs/o1/personalTasks");
    shape.filters = {{"ownerId", model::FieldFilter::Op::Equal, "U"},
                     {"year", model::FieldFilter::Op::Equal, 2026},
                     {"quarter", model::FieldFilter::Op::Equal, 1},
                     {"done", model::FieldFilter::Op::Equal, false}};
    return shape;
}

model::QueryShape doneTasks(bool ordered)
{
    model::QueryShape shape;
    shape.collection = *model::ResourcePath::parse("orgs/o1/personalTasks");
    shape.filters = {{"ownerId", model::FieldFilter::Op::Equal, "U"},
                     {"done", model::FieldFilter::Op::Equal, true},
                     {"doneAt", model::FieldFilter::Op::GreaterThanOrEqual, qint64(0)}};
    if (ordered)
        shape.orders = {{"doneAt", true}};
    return shape;
}

// The client side of one listened query, fed as the stream feeds it.
struct Listened
{
    explicit Listened(bool ordered) : Listened(doneTasks(ordered)) {}
    explicit Listened(model::QueryShape shape) : view(std::move(shape)), aggregator(nullptr)
    {
        aggregator.addTarget(kTarget);
        aggregator.listening(kTarget);
    }

    void send(const DocumentSnapshot &doc)
    {
        aggregator.handle(remote::WatchDocumentChange{doc.path, doc, false, {kTarget}, {}});
    }

    // A consistent point: the event taken in and the view updated.
    std::optional<QuerySnapshot> consistent()
    {
        aggregator.handle(remote::WatchTargetChange{remote::WatchTargetChange::State::NoChange, {}, {},
                                                    Timestamp{++readTime, 0}, 0, {}});
        const remote::RemoteEvent event = aggregator.createRemoteEvent(Timestamp{readTime, 0});
        const core::Overlay overlay;
        core::QueryView::Changes changes;
        for (auto it = event.targetChanges.begin(); it != event.targetChanges.end(); ++it)
            for (const QString &path : remote.apply(it.key(), it.value(), event.documentUpdates))
                changes.insert(path, overlay.apply(path, remote.find(kTarget, path)));
        return view.apply(changes, false);
    }

    template<typename Make = DocumentSnapshot (*)(int, const QString &)>
    std::optional<QuerySnapshot> firstView(int count, Make make = &task)
    {
        for (int i = 0; i < count; ++i)
            send(make(i, QStringLiteral("Task number %1").arg(i)));
        aggregator.handle(remote::WatchTargetChange{remote::WatchTargetChange::State::Current, {kTarget}, "t", {}, 0, {}});
        return consistent();
    }

    core::QueryView view;
    remote::WatchChangeAggregator aggregator;
    core::RemoteDocuments remote;
    qint64 readTime = 0;
};

} // namespace

__attribute__((noinline)) std::optional<QuerySnapshot> deliverOneChange(Listened &listened, const DocumentSnapshot &changed)
{
    listened.send(changed);
    return listened.consistent();
}

namespace {

// The tray label's reads on each announcement of the store it listens to
// (the open list, loaded): the symbol (overdue count), then the count shown
// (loaded, overdue and today counts).
struct TrayReader
{
    explicit TrayReader(TaskStore &tasks) : tasks(tasks)
    {
        QObject::connect(&tasks, &TaskStore::openChanged, [this] { read(); });
        QObject::connect(&tasks, &TaskStore::loadedChanged, [this] { read(); });
    }
    void read()
    {
        symbolOverdue = tasks.overdueCount();
        shown = tasks.loaded() ? tasks.overdueCount() + tasks.todayCount() : -1;
        ++refreshes;
    }
    TaskStore &tasks;
    int symbolOverdue = 0;
    int shown = -1;
    int refreshes = 0;
};

// The open-tasks listener, the store and the tray on top of the view.
struct Delivered
{
    Delivered() : listened(openTasks()), tray(store) {}
    Listened listened;
    TaskStore store;
    TrayReader tray;
};

} // namespace

__attribute__((noinline)) void deliverToTheStore(Delivered &delivered, const DocumentSnapshot &changed)
{
    delivered.listened.send(changed);
    if (std::optional<QuerySnapshot> snapshot = delivered.listened.consistent())
        delivered.store.applyOpenSnapshot(Result<QuerySnapshot>(*std::move(snapshot)));
}

// One whole delivery before the store kept its records and counts, with the
// same data on this project's machines (RelWithDebInfo, at the commit before
// the change): 503 ms, 1,111.7 M instructions (callgrind, as above, toggled
// on '*deliverToTheStore*'). The tray's reads were the lists' sizes, three
// passes for each announcement (the open list, then loaded), and every record
// was read anew.
constexpr double kBeforeWholeMs = 503;

static void WholeDeliveryToTheTaskStore(benchmark::State &state)
{
    Clock::set(QDateTime(QDate(2026, 3, 11), QTime(15, 30)));
    Delivered delivered;
    if (std::optional<QuerySnapshot> first = delivered.listened.firstView(10000, &openTask))
        delivered.store.applyOpenSnapshot(Result<QuerySnapshot>(*std::move(first)));
    const int expectedOverdue = delivered.tray.symbolOverdue;
    std::vector<double> times;
    qint64 n = 0;
    for (auto _ : state) {
        // The same task retitled: nothing moves between buckets.
        const DocumentSnapshot changed = openTask(42, QStringLiteral("edit %1").arg(++n));
        const int refreshes = delivered.tray.refreshes;
        const auto start = std::chrono::steady_clock::now();
        deliverToTheStore(delivered, changed);
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        if (delivered.store.open().size() != 10000 || delivered.tray.refreshes == refreshes
            || delivered.tray.symbolOverdue != expectedOverdue || delivered.store.open()[0].id.isEmpty())
            state.SkipWithError("wrong delivery");
    }
    Clock::reset();
    std::sort(times.begin(), times.end());
    const double median = times[times.size() / 2];
    state.counters["median_ms"] = median;
    state.counters["budget_ratio"] = median / 10.0;
    state.counters["ratio"] = median / kBeforeWholeMs;
    std::printf("one changed task in a 10,000-task open list, view + store + tray counts: %.3f ms, "
                "%d overdue; ratio to the 10 ms budget %.3f",
                median, expectedOverdue, median / 10.0);
    std::printf(", before %.0f ms, ratio %.4f\n", kBeforeWholeMs, median / kBeforeWholeMs);
}
BENCHMARK(WholeDeliveryToTheTaskStore)->Iterations(30)->Unit(benchmark::kMillisecond);

static void FirstSnapshotOfTenThousand(benchmark::State &state)
{
    for (auto _ : state) {
        Listened listened(true);
        std::optional<QuerySnapshot> snapshot = listened.firstView(10000);
        if (!snapshot || snapshot->documents.size() != 10000)
            state.SkipWithError("wrong snapshot");
        benchmark::DoNotOptimize(snapshot);
    }
}
BENCHMARK(FirstSnapshotOfTenThousand)->Iterations(5)->Unit(benchmark::kMillisecond);

static void OneChangeInTenThousand(benchmark::State &state)
{
    const bool ordered = state.range(0) != 0;
    Listened listened(ordered);
    listened.firstView(10000);
    std::vector<double> times;
    qint64 n = 0;
    for (auto _ : state) {
        const DocumentSnapshot changed = task(42, QStringLiteral("edit %1").arg(++n));
        const auto start = std::chrono::steady_clock::now();
        std::optional<QuerySnapshot> snapshot = deliverOneChange(listened, changed);
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        if (!snapshot || snapshot->changes.size() != 1 || snapshot->documents.size() != 10000)
            state.SkipWithError("wrong change");
        benchmark::DoNotOptimize(snapshot);
    }
    std::sort(times.begin(), times.end());
    const double median = times[times.size() / 2];
    const double before = ordered ? kBeforeOrderedMs : kBeforeByPathMs;
    state.counters["median_ms"] = median;
    state.counters["before_ms"] = before;
    state.counters["ratio"] = median / before;
    std::printf("one changed document in a listened 10,000-document query (%s): %.3f ms, before %.1f ms, ratio %.4f\n",
                ordered ? "ordered by doneAt" : "by path", median, before, median / before);
}
// Fixed iterations: one run each, so the figures print once and callgrind can divide.
BENCHMARK(OneChangeInTenThousand)->Arg(1)->Arg(0)->Iterations(2000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
