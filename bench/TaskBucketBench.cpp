// Sorting a large open list into due-day buckets, as the lists and counts do
// on every update: bounds worked out once per pass (ours) against bounds
// worked out again for each task, as a caller passing only the day gets.
// Prints ours ÷ per-task.
#include "Clock.h"
#include "DateISO.h"
#include "MTask.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <random>

namespace {

QList<MTask> sampleTasks()
{
    Clock::set(QDateTime(QDate(2026, 3, 10), QTime(10, 0)));
    std::mt19937 random(7);
    std::uniform_int_distribution<int> offset(-30, 60);
    QList<MTask> tasks;
    for (int i = 0; i < 10000; ++i) {
        MTask task;
        task.id = QString::number(i);
        if (i % 5)
            task.dueDate = DateISO::addingDays(offset(random));
        if (i % 7 == 0)
            task.todayDate = DateISO::today();
        tasks.append(task);
    }
    return tasks;
}

// Milliseconds per pass of the last run of each.
double perTaskMs = 0, sharedMs = 0;

template<typename Pass>
double timedPasses(benchmark::State &state, Pass pass)
{
    qint64 runs = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        pass();
        ++runs;
    }
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / double(runs);
}

} // namespace

// Each task asks for its own bounds, as a single caller does.
static void BucketTenThousandTasks(benchmark::State &state)
{
    const QList<MTask> tasks = sampleTasks();
    perTaskMs = timedPasses(state, [&] {
        const QString today = DateISO::today();
        int counts[6] = {};
        for (const MTask &task : tasks)
            ++counts[int(MTask::bucket(task, today))];
        benchmark::DoNotOptimize(counts);
    });
    state.SetItemsProcessed(state.iterations() * tasks.size());
}
BENCHMARK(BucketTenThousandTasks)->Unit(benchmark::kMillisecond);

// A list pass: the bounds once, then every task.
static void BucketTenThousandTasksWithSharedBounds(benchmark::State &state)
{
    const QList<MTask> tasks = sampleTasks();
    sharedMs = timedPasses(state, [&] {
        const auto bounds = MTask::BucketBounds::forToday(DateISO::today());
        int counts[6] = {};
        for (const MTask &task : tasks)
            ++counts[int(MTask::bucket(task, bounds))];
        benchmark::DoNotOptimize(counts);
    });
    state.SetItemsProcessed(state.iterations() * tasks.size());
}
BENCHMARK(BucketTenThousandTasksWithSharedBounds)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (perTaskMs <= 0 || sharedMs <= 0)
        return 1;
    std::printf("\n10,000 tasks bucketed: bounds once per pass %.3f ms, bounds per task %.1f ms, ratio %.4f\n",
                sharedMs, perTaskMs, sharedMs / perTaskMs);
    return 0;
}
