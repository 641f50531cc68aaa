// A long task list as a window shows it: 1,000 task rows in a scroll area,
// built, laid out and first drawn, then one task changed and drawn again;
// against the same list of plain Qt rows (a check box and a one-line label
// each, in a QVBoxLayout). The two alternate round by round (ours first in
// even rounds, second in odd ones) after a warm-up round of each; prints the
// medians and ours ÷ plain. Wall time; offscreen, so no display is needed.
#include "Clock.h"
#include "DateISO.h"
#include "TaskRow.h"
#include "TaskRowList.h"
#include "Theme.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int kRows = 1000;
constexpr int kRounds = 7;

MTask sampleTask(int i)
{
    static const char *const words[] = {"Draft", "the", "quarterly", "review", "for", "trial", "scoring",
                                        "and", "send", "it", "to", "the", "growth", "team", "before", "friday"};
    MTask task;
    task.id = QStringLiteral("task%1").arg(i, 5, 10, QLatin1Char('0'));
    for (int w = 0; w < 4 + i % 11; ++w)
        task.text += QString::fromLatin1(words[(i + w * 3) % 16]) + QLatin1Char(' ');
    task.text += QString::number(i);
    if (i % 3)
        task.dueDate = DateISO::addingDays(i % 40 - 10);
    if (i % 4 == 0)
        task.tags = {QStringLiteral("growth"), QStringLiteral("q1")};
    if (i % 9 == 0)
        task.priority = QStringLiteral("high");
    if (i % 13 == 0)
        task.link = MTask::Link{QStringLiteral("o1"), QStringLiteral("k1"), std::nullopt,
                                QStringLiteral("kr2.1 · Run a win-back on expired trials")};
    task.order = i;
    return task;
}

using Steady = std::chrono::steady_clock;
double msSince(Steady::time_point start)
{
    return std::chrono::duration<double, std::milli>(Steady::now() - start).count();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The window's part of a list: a scroll area the size of a main window's
// list, shown, laid out and drawn through its backing store, as a frame is.
struct Window
{
    explicit Window(QWidget *list)
    {
        area.setWidgetResizable(true);
        area.setWidget(list);
        area.resize(640, 800);
        area.show();
        settle();
    }
    void settle()
    {
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        area.repaint();
    }
    QScrollArea area;
};

struct PlainRows
{
    PlainRows(const QList<MTask> &tasks) : list(new QWidget)
    {
        auto *box = new QVBoxLayout(list);
        for (const MTask &task : tasks) {
            auto *row = new QWidget;
            auto *line = new QHBoxLayout(row);
            line->addWidget(new QCheckBox, 0, Qt::AlignTop);
            auto *label = new QLabel(task.text);
            label->setTextFormat(Qt::PlainText);
            line->addWidget(label, 1);
            labels.push_back(label);
            box->addWidget(row);
        }
    }
    QWidget *list;
    std::vector<QLabel *> labels;
};

struct Figures
{
    std::vector<double> builds, changes;
};
Figures ours, plain;

QList<MTask> &tasks()
{
    static QList<MTask> list = [] {
        QList<MTask> made;
        for (int i = 0; i < kRows; ++i)
            made.append(sampleTask(i));
        return made;
    }();
    return list;
}

} // namespace

// Each step on its own, for callgrind:
//   valgrind --tool=callgrind --collect-atstart=no --toggle-collect='*changeOneTaskRow*'
//     bench_task_rows --benchmark_filter=TaskRows   (one command line)
__attribute__((noinline)) void buildTaskRows(std::unique_ptr<Window> &window, TaskRowList *&list)
{
    list = new TaskRowList(nullptr);
    list->setOnOpen([](const MTask &) {});
    list->setTasks(tasks());
    window = std::make_unique<Window>(list);
}

__attribute__((noinline)) void changeOneTaskRow(Window &window, TaskRowList &list, const QList<MTask> &changed)
{
    list.setTasks(changed);
    window.settle();
}

__attribute__((noinline)) void buildPlainRows(std::unique_ptr<Window> &window, std::unique_ptr<PlainRows> &rows)
{
    rows = std::make_unique<PlainRows>(tasks());
    window = std::make_unique<Window>(rows->list);
}

__attribute__((noinline)) void changeOnePlainRow(Window &window, QLabel &label, const QString &text)
{
    label.setText(text);
    window.settle();
}

namespace {

QString edited(const QString &text) { return text + QStringLiteral(" (edited)"); }

void oursRound(benchmark::State &state, bool measured)
{
    std::unique_ptr<Window> window;
    TaskRowList *list = nullptr;
    auto start = Steady::now();
    buildTaskRows(window, list);
    const double build = msSince(start);

    QList<MTask> changed = tasks();
    changed[kRows / 2].text = edited(changed[kRows / 2].text);
    start = Steady::now();
    changeOneTaskRow(*window, *list, changed);
    const double change = msSince(start);
    if (list->row(changed[kRows / 2].id)->task().text != changed[kRows / 2].text)
        state.SkipWithError("the changed task was not shown");
    if (measured) {
        ours.builds.push_back(build);
        ours.changes.push_back(change);
    }
}

void plainRound(bool measured)
{
    std::unique_ptr<Window> window;
    std::unique_ptr<PlainRows> rows;
    auto start = Steady::now();
    buildPlainRows(window, rows);
    const double build = msSince(start);

    start = Steady::now();
    changeOnePlainRow(*window, *rows->labels[kRows / 2], edited(tasks()[kRows / 2].text));
    const double change = msSince(start);
    if (measured) {
        plain.builds.push_back(build);
        plain.changes.push_back(change);
    }
}

// One round of each per iteration; the first iteration warms up.
void TaskRows(benchmark::State &state)
{
    int round = 0;
    for (auto _ : state) {
        const bool measured = round > 0;
        const auto start = Steady::now();
        if (round % 2 == 0) {
            oursRound(state, measured);
            plainRound(measured);
        } else {
            plainRound(measured);
            oursRound(state, measured);
        }
        state.SetIterationTime(msSince(start) / 1000);
        ++round;
    }
}

} // namespace

BENCHMARK(TaskRows)->Iterations(kRounds + 1)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Clock::set(QDateTime(QDate(2026, 3, 11), QTime(15, 30)));
    Theme::registerFonts();
    Theme::applyToApplication();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (ours.builds.empty() || plain.builds.empty())
        return 1;
    const double build = median(ours.builds), plainBuild = median(plain.builds);
    const double change = median(ours.changes), plainChange = median(plain.changes);
    std::printf("%d rows in a scroll area, median of %d rounds after a warm-up (ms)\n", kRows, kRounds);
    std::printf("%-30s %10s %10s\n", "", "task rows", "plain rows");
    std::printf("%-30s %10.1f %10.1f   ratio %.2f\n", "build, lay out, first frame", build, plainBuild,
                build / plainBuild);
    std::printf("%-30s %10.1f %10.1f   ratio %.2f (frame budget 16 ms: %.2f)\n", "one task changed, next frame",
                change, plainChange, change / plainChange, change / 16.0);
    return 0;
}
