// The main window's sections for a large member: 10,000 open and 2,000
// recently finished tasks, each view built as the list does on every redraw,
// and one key press, which builds the sections again to walk them. A key
// press is measured against a frame (16 ms at 60 Hz) and fails the run when
// it takes half of one or more; frameShare is its part of a frame.
#include "Clock.h"
#include "DateISO.h"
#include "MainWindow.h"
#include "StoreFixtures.h"
#include "TaskStore.h"
#include "TaskStoreActions.h"
#include "UIState.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <random>

namespace {

constexpr int openCount = 10000;
constexpr int doneCount = 2000;
constexpr double frameMillis = 16.0;
constexpr double keyBudgetMillis = frameMillis / 2;

const QStringList &tagPool()
{
    static const QStringList tags = [] {
        QStringList list;
        for (const char *tag : {"eng", "design", "growth", "ops", "hiring", "support", "docs", "data", "sales",
                                "legal", "finance", "infra", "mobile", "web", "qa", "research"})
            list.append(QString::fromLatin1(tag));
        for (int i = 0; i < 24; ++i)
            list.append(QStringLiteral("team-%1").arg(i));
        list.append(QStringLiteral("équipe"));
        list.append(QStringLiteral("日本"));
        return list;
    }();
    return tags;
}

docdb::DocumentSnapshot document(int index, bool done, std::mt19937 &random)
{
    std::uniform_int_distribution<int> offset(-30, 60);
    std::uniform_int_distribution<int> tagCount(0, 3);
    std::uniform_int_distribution<qsizetype> tag(0, tagPool().size() - 1);
    const QString id = QStringLiteral("%1%2").arg(done ? QLatin1Char('d') : QLatin1Char('o')).arg(index);
    docdb::Array tags;
    for (int i = tagCount(random); i > 0; --i)
        tags.append(tagPool().at(tag(random)));
    docdb::Map data{{"text", QStringLiteral("Task %1 about the quarterly deck and its numbers").arg(index)},
                    {"done", done},
                    {"tags", tags},
                    {"order", double(index)},
                    {"description", index % 3 ? QString() : QStringLiteral("Notes for task %1").arg(index)}};
    if (index % 5)
        data.insert(QStringLiteral("dueDate"), DateISO::addingDays(offset(random)));
    if (index % 7 == 0)
        data.insert(QStringLiteral("todayDate"), DateISO::today());
    if (done) {
        // Newest first, spread over the 42 days the store listens to.
        data.insert(QStringLiteral("doneAt"), Clock::nowMillis() - qint64(index) * (TaskStore::doneWindowMillis / doneCount));
    }
    return StoreFixtures::doc(id, data);
}

docdb::QuerySnapshot snapshotOf(int count, bool done)
{
    std::mt19937 random(done ? 11 : 7);
    docdb::QuerySnapshot snapshot;
    for (int i = 0; i < count; ++i)
        snapshot.documents.append(document(i, done, random));
    return snapshot;
}

// One store for every benchmark, filled as its listeners would.
TaskStore &store()
{
    static TaskStore *tasks = [] {
        Clock::set(QDateTime(QDate(2026, 3, 11), QTime(10, 0)));
        auto *store = new TaskStore;
        store->applyOpenSnapshot(snapshotOf(openCount, false));
        store->applyDoneSnapshot(snapshotOf(doneCount, true));
        return store;
    }();
    return *tasks;
}

void buildSections(benchmark::State &state, MainWindow::ListView view, const QString &query)
{
    const TaskStore &tasks = store();
    const QString today = DateISO::today();
    qsizetype rows = 0;
    for (auto _ : state) {
        const auto sections = MainWindow::sections(tasks.open(), tasks.recentlyDone(), view, query, today);
        rows = 0;
        for (const auto &section : sections)
            rows += section.items.size();
        benchmark::DoNotOptimize(rows);
    }
    state.counters["rows"] = double(rows);
}

} // namespace

static void SectionsByDate(benchmark::State &state)
{
    buildSections(state, MainWindow::ListView::dates, {});
}
BENCHMARK(SectionsByDate)->Unit(benchmark::kMillisecond);

static void SectionsByTag(benchmark::State &state)
{
    buildSections(state, MainWindow::ListView::tags, {});
}
BENCHMARK(SectionsByTag)->Unit(benchmark::kMillisecond);

static void SectionsCompleted(benchmark::State &state)
{
    buildSections(state, MainWindow::ListView::completed, {});
}
BENCHMARK(SectionsCompleted)->Unit(benchmark::kMillisecond);

// Every task matches "task": the search section holds all 12,000.
static void SectionsSearchEverything(benchmark::State &state)
{
    buildSections(state, MainWindow::ListView::dates, QStringLiteral("task"));
}
BENCHMARK(SectionsSearchEverything)->Unit(benchmark::kMillisecond);

static void SectionsSearchFew(benchmark::State &state)
{
    buildSections(state, MainWindow::ListView::dates, QStringLiteral("task 42"));
}
BENCHMARK(SectionsSearchFew)->Unit(benchmark::kMillisecond);

// One Down press: the sections are built again and walked in drawing order
// (rows grouped by tag in the date view) to find the next task. Each press is
// timed on its own and the median is held against the frame, so a moment of
// load on a shared machine does not decide the check.
static void keyPresses(benchmark::State &state, MainWindow::ListView view, const QString &query)
{
    TaskStore &tasks = store();
    TaskStoreActions actions(&tasks);
    UIState ui;
    MainWindow window(&tasks, &ui, &actions);
    window.setView(view);
    window.setQuery(query);
    // From the middle on; at the last task Down stays put after the same walk.
    const QStringList walk = window.walkOrder();
    window.setSelectedId(walk.at(walk.size() / 2));
    std::vector<double> millis;
    for (auto _ : state) {
        const auto began = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(window.handleKey(Key::down));
        millis.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count());
    }
    std::nth_element(millis.begin(), millis.begin() + millis.size() / 2, millis.end());
    const double median = millis[millis.size() / 2];
    state.counters["walked"] = double(walk.size());
    state.counters["frameShare"] = median / frameMillis;
    if (median >= keyBudgetMillis) {
        static std::string message;
        message = "a key press takes " + std::to_string(median) + " ms, half a frame or more";
        state.SkipWithError(message.c_str());
    }
}

static void KeyPressDownByDate(benchmark::State &state)
{
    keyPresses(state, MainWindow::ListView::dates, {});
}
BENCHMARK(KeyPressDownByDate)->Unit(benchmark::kMillisecond);

static void KeyPressDownInSearch(benchmark::State &state)
{
    keyPresses(state, MainWindow::ListView::dates, QStringLiteral("task 42"));
}
BENCHMARK(KeyPressDownInSearch)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
