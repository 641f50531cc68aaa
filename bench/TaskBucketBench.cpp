// Sorting a large open list into due-day buckets, as the lists do on every update.
#include "Clock.h"
#include "DateISO.h"
#include "MTask.h"

#include <benchmark/benchmark.h>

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

} // namespace

// Each task asks for its own bounds, as a single caller does.
static void BucketTenThousandTasks(benchmark::State &state)
{
    const QList<MTask> tasks = sampleTasks();
    for (auto _ : state) {
        const QString today = DateISO::today();
        int counts[6] = {};
        for (const MTask &task : tasks)
            ++counts[int(MTask::bucket(task, today))];
        benchmark::DoNotOptimize(counts);
    }
    state.SetItemsProcessed(state.iterations() * tasks.size());
}
BENCHMARK(BucketTenThousandTasks)->Unit(benchmark::kMillisecond);

// A list pass: the bounds once, then every task.
static void BucketTenThousandTasksWithSharedBounds(benchmark::State &state)
{
    const QList<MTask> tasks = sampleTasks();
    for (auto _ : state) {
        const auto bounds = MTask::BucketBounds::forToday(DateISO::today());
        int counts[6] = {};
        for (const MTask &task : tasks)
            ++counts[int(MTask::bucket(task, bounds))];
        benchmark::DoNotOptimize(counts);
    }
    state.SetItemsProcessed(state.iterations() * tasks.size());
}
BENCHMARK(BucketTenThousandTasksWithSharedBounds)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
