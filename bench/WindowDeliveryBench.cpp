// The main window's answer to a listener delivery for a member with 2,000
// open tasks: a delivery that changes one task's title against one that
// changes nothing, each followed by the layout pass it causes. Rows are kept
// by task id, so the changed delivery redraws one row: the ratio (changed ÷
// unchanged) should stay close to 1.
#include "Clock.h"
#include "MainWindowView.h"
#include "ShellFixture.h"
#include "StoreFixtures.h"
#include "TaskStore.h"
#include "Theme.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

namespace {

constexpr int openCount = 2000;

docdb::QuerySnapshot openTasks(const QString &changedTitle)
{
    docdb::QuerySnapshot snapshot;
    for (int i = 0; i < openCount; ++i) {
        const char *tags[] = {"eng", "ops", "design", "growth"};
        docdb::Map data{{"text", i == openCount / 2 ? changedTitle : QStringLiteral("Task %1 of the quarter").arg(i)},
                        {"done", false},
                        {"tags", docdb::Array{QString::fromLatin1(tags[i % 4])}},
                        {"order", double(i)}};
        if (i % 3)
            data.insert(QStringLiteral("dueDate"), QStringLiteral("2026-03-%1").arg(5 + i % 20, 2, 10, QLatin1Char('0')));
        snapshot.documents.append(StoreFixtures::doc(QStringLiteral("t%1").arg(i), data));
    }
    return snapshot;
}

double median(std::vector<double> values)
{
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

void Delivery(benchmark::State &state)
{
    Clock::set(QDateTime(QDate(2026, 3, 11), QTime(10, 0)));
    Shell shell;
    TaskStore &tasks = shell.tasks;

    const docdb::QuerySnapshot first = openTasks(QStringLiteral("Changing task"));
    const docdb::QuerySnapshot second = openTasks(QStringLiteral("Changing task, renamed"));
    tasks.applyOpenSnapshot(first);
    tasks.applyDoneSnapshot(docdb::QuerySnapshot{});
    MainWindowView window(shell.environment());
    window.resize(960, 820);
    window.show();
    QApplication::processEvents();

    auto deliver = [&](const docdb::QuerySnapshot &snapshot) {
        const auto began = std::chrono::steady_clock::now();
        tasks.applyOpenSnapshot(snapshot);
        QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count();
    };
    // The first deliveries after the window is shown build what later ones
    // reuse (row widgets, text layouts), taking several times as long: a
    // warm-up round of each, left out of the medians.
    deliver(second);
    deliver(first);
    deliver(first);
    std::vector<double> changed, unchanged;
    bool flip = false;
    for (auto _ : state) {
        flip = !flip;
        changed.push_back(deliver(flip ? second : first));
        unchanged.push_back(deliver(flip ? second : first));
    }
    state.counters["changedMs"] = median(changed);
    state.counters["unchangedMs"] = median(unchanged);
    state.counters["ratio"] = median(changed) / median(unchanged);
    Clock::reset();
}
BENCHMARK(Delivery)->Unit(benchmark::kMillisecond)->Iterations(30);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Theme::registerFonts();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
