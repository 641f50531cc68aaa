// Applying a large listen result: the first view of 10,000 documents and one
// changed document delivered on top of it, the whole way the sync engine
// takes it (the watch messages gathered into a remote event, the server's
// documents updated, the pending writes laid over, the view updated).
// WholeDeliveryToTheTaskStore goes on to the task store and the tray's
// counts, as a delivery to the open-tasks listener does in the app.
//
// Beside each case, in the same run, the official Node client's watch takes
// in the same documents as parsed listen messages (bench/node/watch-delivery.mjs)
// and builds its query snapshot. Rounds alternate which goes first; each side
// warms up, and the bench prints the median of the rounds' medians, ours ÷ Node.
// For a stable figure of our side count instructions of the delivery alone:
//   valgrind --tool=callgrind --collect-atstart=no --toggle-collect='*deliverOneChange*' bench_docdb_snapshot --benchmark_filter=OneChange
// and divide the inclusive count by deliverOneChange's calls.
#include "Clock.h"
#include "DateISO.h"
#include "TaskStore.h"

#include <Result.h>
#include <core/Overlay.h>
#include <core/QueryView.h>
#include <core/RemoteDocuments.h>
#include <remote/ResentDocuments.h>
#include <remote/Serializer.h>
#include <remote/WatchChangeAggregator.h>

#include "DocDbBenchPeer.h"
#include "ListenedQuery.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

using namespace docdb;
namespace v1 = google::firestore::v1;

namespace {

constexpr int kRounds = 4;

// The Node client's median milliseconds per delivery for one case of
// watch-delivery.mjs, or a negative number (said on stderr) when it failed.
double nodeMedianMs(const char *which, int iterations)
{
    QObject owner;
    QProcess *process = node(QString(), QStringLiteral("watch-delivery.mjs"),
                             {QString::fromLatin1(which), QString::number(iterations)}, &owner);
    if (!process->waitForFinished(600000) || process->exitCode() != 0) {
        std::fprintf(stderr, "the Node client's watch-delivery.mjs %s failed\n", which);
        return -1;
    }
    return QJsonDocument::fromJson(process->readAllStandardOutput()).object().value("medianMs").toDouble(-1);
}

// Rounds of ours and the Node client's, alternating which goes first; the
// median of each side's round medians, and ours ÷ Node, go into the counters.
template<typename Ours>
bool alternated(benchmark::State &state, const char *label, const char *which, int iterations, Ours ours)
{
    QList<double> mine, theirs;
    for (int round = 0; round < kRounds; ++round) {
        if (round % 2)
            theirs << nodeMedianMs(which, iterations);
        mine << ours();
        if (round % 2 == 0)
            theirs << nodeMedianMs(which, iterations);
        if (theirs.last() < 0 || mine.last() < 0) {
            state.SkipWithError("a side of the comparison failed");
            return false;
        }
    }
    const double a = median(mine), b = median(theirs);
    state.counters["ours_ms"] = a;
    state.counters["node_ms"] = b;
    state.counters["ratio"] = a / b;
    std::printf("%s: ours %.3f ms, Node client %.3f ms, ours / Node %.3f (median of %d alternated rounds)\n",
                label, a, b, a / b, kRounds);
    return true;
}

// The median of a call's CPU milliseconds over runs after a tenth as many
// warm-up calls; negative when a call says its result was wrong.
template<typename Call>
double medianMs(int runs, Call call)
{
    QList<double> times;
    for (int n = -std::max(1, runs / 10); n < runs; ++n) {
        const double start = threadCpuMs();
        if (!call())
            return -1;
        const double ms = threadCpuMs() - start;
        if (n >= 0)
            times << ms;
    }
    return median(times);
}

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

template<typename Make>
std::vector<DocumentSnapshot> documents(Make make)
{
    std::vector<DocumentSnapshot> all;
    all.reserve(10000);
    for (int i = 0; i < 10000; ++i)
        all.push_back(make(i, QStringLiteral("Task number %1").arg(i)));
    return all;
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

// Our side goes on to the task store and the tray's counts; the Node
// client's side is its listener's snapshot of the same query alone.
static void WholeDeliveryToTheTaskStore(benchmark::State &state)
{
    Clock::set(QDateTime(QDate(2026, 3, 11), QTime(15, 30)));
    for (auto _ : state) {
        Delivered delivered;
        if (std::optional<QuerySnapshot> first = delivered.listened.firstView(documents(&openTask)))
            delivered.store.applyOpenSnapshot(Result<QuerySnapshot>(*std::move(first)));
        const int expectedOverdue = delivered.tray.symbolOverdue;
        qint64 n = 0;
        alternated(state, "one changed task in a 10,000-task open list, view + store + tray counts (Node: its listener's snapshot alone)", "open", 200, [&] {
            return medianMs(200, [&] {
                // The same task retitled: nothing moves between buckets.
                const DocumentSnapshot changed = openTask(42, QStringLiteral("edit %1").arg(++n));
                const int refreshes = delivered.tray.refreshes;
                deliverToTheStore(delivered, changed);
                return delivered.store.open().size() == 10000 && delivered.tray.refreshes != refreshes
                    && delivered.tray.symbolOverdue == expectedOverdue && !delivered.store.open()[0].id.isEmpty();
            });
        });
    }
    Clock::reset();
}
BENCHMARK(WholeDeliveryToTheTaskStore)->Iterations(1)->Unit(benchmark::kMillisecond);

static void FirstSnapshotOfTenThousand(benchmark::State &state)
{
    const std::vector<DocumentSnapshot> all = documents(&task);
    for (auto _ : state) {
        alternated(state, "first view of a listened 10,000-document query ordered by doneAt", "first", 5, [&] {
            return medianMs(5, [&] {
                Listened listened(doneTasks(true));
                const std::optional<QuerySnapshot> snapshot = listened.firstView(all);
                return snapshot && snapshot->documents.size() == 10000;
            });
        });
    }
}
BENCHMARK(FirstSnapshotOfTenThousand)->Iterations(1)->Unit(benchmark::kMillisecond);

static void OneChangeInTenThousand(benchmark::State &state)
{
    const bool ordered = state.range(0) != 0;
    for (auto _ : state) {
        Listened listened(doneTasks(ordered));
        listened.firstView(documents(&task));
        qint64 n = 0;
        alternated(state,
                   ordered ? "one changed document in a listened 10,000-document query (ordered by doneAt)"
                           : "one changed document in a listened 10,000-document query (by path)",
                   ordered ? "ordered" : "bypath", 500, [&] {
                       return medianMs(500, [&] {
                           const DocumentSnapshot changed = task(42, QStringLiteral("edit %1").arg(++n));
                           const std::optional<QuerySnapshot> snapshot = deliverOneChange(listened, changed);
                           return snapshot && snapshot->changes.size() == 1 && snapshot->documents.size() == 10000;
                       });
                   });
    }
}
BENCHMARK(OneChangeInTenThousand)->Arg(1)->Arg(0)->Iterations(1)->Unit(benchmark::kMillisecond);

static const QString kRoot = QStringLiteral("projects/demo-bench/databases/(default)/documents");

// The listen messages of a reset that sends every document again as it is.
static std::vector<v1::ListenResponse> resent(const std::vector<DocumentSnapshot> &documents)
{
    const remote::Serializer serializer(kRoot);
    std::vector<v1::ListenResponse> messages(documents.size());
    for (size_t i = 0; i < documents.size(); ++i) {
        const DocumentSnapshot &doc = documents[i];
        v1::DocumentChange *change = messages[i].mutable_document_change();
        v1::Document *proto = change->mutable_document();
        proto->set_name((kRoot + "/" + doc.path).toStdString());
        for (auto it = doc.data.begin(); it != doc.data.end(); ++it)
            serializer.encodeValue(it.value(), &(*proto->mutable_fields())[it.key().toStdString()]);
        proto->mutable_update_time()->set_seconds(doc.updateTime.seconds);
        proto->mutable_create_time()->set_seconds(doc.updateTime.seconds);
        change->add_target_ids(kTarget);
    }
    return messages;
}

// A reset of the listened query whose 10,000 documents all come again
// unchanged, from the messages' bytes as the listen stream takes them: each
// read from its bytes and matched with the held copy (the stream's earlier
// reset left what each message gave), gathered, and the view left alone.
// The transport and the cache write are not in it: bench_docdb_churn's
// reset line measures the whole way on the emulator.
// Arg 0: done tasks by doneAt (three filters, one order); arg 1: the app's
// open-tasks query (four equality filters) over open tasks as the app stores
// them. The Node client's side is the same in both.
static void ResetOfTenThousandUnchanged(benchmark::State &state)
{
    const bool app = state.range(0) != 0;
    std::vector<DocumentSnapshot> all = app ? documents(&openTask) : documents(&task);
    for (size_t i = 0; i < all.size(); ++i)
        all[i].updateTime = Timestamp{1765000000, 0};
    std::vector<std::string> wire;
    for (const v1::ListenResponse &message : resent(all))
        wire.push_back(message.SerializeAsString());
    for (auto _ : state) {
        Listened listened(app ? openTasks() : doneTasks(true));
        listened.firstView(all);
        remote::ResentDocuments memo;
        for (const std::string &bytes : wire) {
            const std::optional<remote::ResentDocuments::Scan> scan = remote::ResentDocuments::scan(bytes);
            const QString path = QString::fromUtf8(scan->name).mid(kRoot.size() + 1);
            memo.remember(*scan, *listened.remote.find(path));
        }
        alternated(state,
                   app ? "reset of the app's open-tasks query of 10,000 open tasks, every document unchanged"
                       : "reset of a listened 10,000-document query, every document unchanged",
                   "reset", 20, [&] {
            return medianMs(20, [&] {
                listened.aggregator.handle(remote::WatchTargetChange{remote::WatchTargetChange::State::Reset,
                                                                     {kTarget}, {}, {}, 0, {}});
                for (const std::string &bytes : wire) {
                    const std::optional<remote::ResentDocuments::Scan> scan = remote::ResentDocuments::scan(bytes);
                    const DocumentSnapshot *held = scan ? memo.match(*scan) : nullptr;
                    if (!held)
                        return false;
                    listened.aggregator.handleResent(*held, scan->targetIds, scan->removedTargetIds);
                }
                listened.aggregator.handle(remote::WatchTargetChange{remote::WatchTargetChange::State::Current,
                                                                     {kTarget}, "t", {}, 0, {}});
                memo.consistentPoint();
                const std::optional<QuerySnapshot> snapshot = listened.consistent();
                return (!snapshot || snapshot->changes.isEmpty()) && listened.remote.find(all[42].path) != nullptr;
            });
        });
    }
}
BENCHMARK(ResetOfTenThousandUnchanged)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
