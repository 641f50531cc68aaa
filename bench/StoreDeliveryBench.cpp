// Deliveries of the open-tasks listener at 1,000 to 100,000 open tasks, the
// way the sync engine takes them (the watch messages gathered, the server's
// documents updated, the view placing what changed) and on to the task store
// and a reader that keeps each list, as the window does.
//
// Per size, rounds alternate three deliveries: 500 tasks added, the same 500
// removed, 500 renamed in place; then one task renamed at a time. Printed: 500 added ÷ 500
// renamed and 500 removed ÷ 500 renamed at each size (a delivery should cost
// what it changes, not what the list holds), and one renamed at each size ÷
// one renamed at 1,000. CPU time of the thread, medians of the rounds; and
// the resident memory the listener, its view and the store hold per task.
#include "Clock.h"
#include "TaskStore.h"

#include <Result.h>

#include "CpuTime.h"
#include "ListenedQuery.h"

#include <QDateTime>
#include <QFile>

#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace docdb;

namespace {

constexpr int kBatch = 500;
constexpr int kRounds = 9;

// The open-tasks listener, the store, and the list a reader last took.
struct Delivered
{
    Delivered() : listened(openTasks()) {}

    bool deliver()
    {
        std::optional<QuerySnapshot> snapshot = listened.consistent();
        if (!snapshot)
            return false;
        store.applyOpenSnapshot(Result<QuerySnapshot>(*std::move(snapshot)));
        kept = store.open();
        return true;
    }

    Listened listened;
    TaskStore store;
    TaskList kept;
};

// A task that is not held, its order between held ones.
DocumentSnapshot arriving(int j)
{
    DocumentSnapshot doc = openTask(200000 + j, QStringLiteral("Arriving task %1").arg(j));
    doc.data.insert("order", double(1765000000000 + (j * 7919) % 100000) + 0.5);
    return doc;
}

struct Figures
{
    double added = 0, removed = 0, renamed = 0, one = 0;
    double bytesPerTask = 0;
};

// The resident set in bytes, after handing freed memory back.
double residentBytes()
{
    malloc_trim(0);
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    return statm.readAll().split(' ').value(1).toDouble() * double(sysconf(_SC_PAGESIZE));
}

Figures measure(int size)
{
    const double before = residentBytes();
    std::vector<DocumentSnapshot> all;
    all.reserve(size_t(size));
    for (int i = 0; i < size; ++i)
        all.push_back(openTask(i, QStringLiteral("Task number %1").arg(i)));
    Delivered delivered;
    delivered.store.applyOpenSnapshot(Result<QuerySnapshot>(*delivered.listened.firstView(all)));
    delivered.kept = delivered.store.open();
    all = {};
    // What the listener, its view and the store hold for each task.
    const double bytesPerTask = (residentBytes() - before) / size;

    // Spread over the list: every size / kBatch-th task.
    std::vector<int> spread;
    for (int k = 0; k < kBatch; ++k)
        spread.push_back(int(qint64(k) * size / kBatch));
    QList<double> added, removed, renamed, one;
    qint64 edits = 0;
    const auto timed = [&](QList<double> &into, int round, auto send, qsizetype expected) {
        const double start = threadCpuMs();
        send();
        const bool ok = delivered.deliver() && delivered.store.open().size() == expected && delivered.store.openDelta();
        const double ms = threadCpuMs() - start;
        if (!ok)
            std::fprintf(stderr, "a delivery at %d tasks did not give the list it should\n", size);
        if (round > 0) // the first round warms up
            into << ms;
    };
    for (int round = 0; round <= kRounds; ++round) {
        timed(added, round, [&] { for (int j = 0; j < kBatch; ++j) delivered.listened.send(arriving(j)); },
              size + kBatch);
        timed(removed, round, [&] { for (int j = 0; j < kBatch; ++j) delivered.listened.sendDeleted(arriving(j).path); },
              size);
        ++edits;
        timed(renamed, round, [&] {
            for (int i : spread)
                delivered.listened.send(openTask(i, QStringLiteral("Task %1, edit %2").arg(i).arg(edits)));
        }, size);
    }
    // Then changes one at a time, each its own delivery, as a member's edits
    // come; the first rounds warm up.
    for (int round = -kRounds; round <= 10 * kRounds; ++round)
        timed(one, std::max(0, round), [&] {
            delivered.listened.send(openTask(size / 3 + round % 7, QStringLiteral("One edit %1").arg(round)));
        }, size);
    return {median(added), median(removed), median(renamed), median(one), bytesPerTask};
}

} // namespace

// bench_store_delivery [SIZE...]: the sizes to measure, 1,000 first.
int main(int argc, char **argv)
{
    QList<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes << atoi(argv[i]);
    if (sizes.isEmpty())
        sizes = {1000, 10000, 30000, 100000};
    // The pinned day the tasks' due days are spread around.
    Clock::set(QDateTime(QDate(2026, 3, 11), QTime(15, 30)));
    std::printf("open tasks  500 added  500 removed  500 renamed  added÷renamed  removed÷renamed  1 renamed  "
                "1 renamed÷at first  bytes per task  (ms of CPU, median of %d rounds)\n",
                kRounds);
    double oneAtFirst = 0;
    for (int size : std::as_const(sizes)) {
        const Figures f = measure(size);
        if (oneAtFirst == 0)
            oneAtFirst = f.one;
        std::printf("%10d  %9.2f  %11.2f  %11.2f  %13.2f  %15.2f  %9.3f  %18.2f  %14.0f\n", size, f.added, f.removed,
                    f.renamed, f.added / f.renamed, f.removed / f.renamed, f.one, f.one / oneAtFirst, f.bytesPerTask);
        std::fflush(stdout);
    }
    Clock::reset();
    return 0;
}
