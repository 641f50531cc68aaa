// A long task list as the app draws it: 1,000 task rows painted by a
// TaskItemView over a TaskItemModel in a scroll area, in the main window's
// full form and the popover's compact form, built, laid out and first drawn,
// then one task changed and drawn again (one in the middle, off screen, and
// one on screen); against the same list of plain Qt rows (a check box and a
// one-line label each, in a QVBoxLayout in a QScrollArea). Ours and the plain
// rows alternate round by round (ours first in even rounds, second in odd
// ones) after a warm-up round of each; prints the medians and ours ÷ plain.
// Wall time; offscreen, so no display is needed.
#include "Clock.h"
#include "DateISO.h"
#include "TaskItemModel.h"
#include "TaskItemView.h"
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

// The window's part of a list: a scroll area as wide as the main window's
// list or the popover's column, shown, laid out and drawn through its
// backing store, as a frame is.
struct Window
{
    Window(QWidget *list, int width)
    {
        area.setWidgetResizable(true);
        area.setWidget(list);
        area.resize(width, 800);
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
            label->setWordWrap(false);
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
    std::vector<double> builds, middleChanges, visibleChanges;
};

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

constexpr int kMiddle = kRows / 2;
constexpr int kVisible = 3;

// The two forms the app shows: the main window's list and the popover's.
struct Form
{
    const char *name;
    bool compact;
    int width;
    Figures ours, plain;
};
Form forms[] = {{"main window, full rows", false, 640, {}, {}}, {"popover, compact rows", true, 380, {}, {}}};

struct PaintedRows
{
    TaskItemModel *model = nullptr;
    TaskItemView *view = nullptr;
};

} // namespace

// Each step on its own, for callgrind:
//   valgrind --tool=callgrind --collect-atstart=no --toggle-collect='*changeOneTaskRow*'
//     bench_task_rows --benchmark_filter=Full   (one command line)
__attribute__((noinline)) void buildTaskRows(std::unique_ptr<Window> &window, PaintedRows &rows, const Form &form)
{
    rows.view = new TaskItemView(nullptr);
    rows.view->setCompact(form.compact);
    if (!form.compact)
        rows.view->onOpen = [](const MTask &) {};
    rows.model = new TaskItemModel(rows.view);
    rows.view->setItemModel(rows.model);
    rows.model->setTasks(tasks());
    window = std::make_unique<Window>(rows.view, form.width);
}

__attribute__((noinline)) void changeOneTaskRow(Window &window, PaintedRows &rows, const QList<MTask> &changed)
{
    rows.model->setTasks(changed);
    window.settle();
}

__attribute__((noinline)) void buildPlainRows(std::unique_ptr<Window> &window, std::unique_ptr<PlainRows> &rows,
                                              int width)
{
    rows = std::make_unique<PlainRows>(tasks());
    window = std::make_unique<Window>(rows->list, width);
}

__attribute__((noinline)) void changeOnePlainRow(Window &window, QLabel &label, const QString &text)
{
    label.setText(text);
    window.settle();
}

namespace {

QString edited(const QString &text) { return text + QStringLiteral(" (edited)"); }

void oursRound(benchmark::State &state, Form &form, bool measured)
{
    std::unique_ptr<Window> window;
    PaintedRows rows;
    auto start = Steady::now();
    buildTaskRows(window, rows, form);
    const double build = msSince(start);

    QList<MTask> changed = tasks();
    double changes[2] = {};
    int step = 0;
    for (int row : {kMiddle, kVisible}) {
        changed[row].text = edited(changed[row].text);
        start = Steady::now();
        changeOneTaskRow(*window, rows, changed);
        changes[step++] = msSince(start);
        const TaskRowPainter *painter = rows.view->taskPainter(changed[row].id);
        if (!painter || painter->task().text != changed[row].text || rows.model->lastChange().changed != 1)
            state.SkipWithError("the changed task was not shown as one changed row");
    }
    if (rows.view->height() != rows.view->contentHeight() || rows.view->height() <= window->area.height())
        state.SkipWithError("the painted list was not laid out to its full height");
    if (measured) {
        form.ours.builds.push_back(build);
        form.ours.middleChanges.push_back(changes[0]);
        form.ours.visibleChanges.push_back(changes[1]);
    }
}

void plainRound(Form &form, bool measured)
{
    std::unique_ptr<Window> window;
    std::unique_ptr<PlainRows> rows;
    auto start = Steady::now();
    buildPlainRows(window, rows, form.width);
    const double build = msSince(start);

    double changes[2] = {};
    int step = 0;
    for (int row : {kMiddle, kVisible}) {
        start = Steady::now();
        changeOnePlainRow(*window, *rows->labels[row], edited(tasks()[row].text));
        changes[step++] = msSince(start);
    }
    if (measured) {
        form.plain.builds.push_back(build);
        form.plain.middleChanges.push_back(changes[0]);
        form.plain.visibleChanges.push_back(changes[1]);
    }
}

// One round of each per iteration; the first iteration warms up.
void run(benchmark::State &state, Form &form)
{
    int round = 0;
    for (auto _ : state) {
        const bool measured = round > 0;
        const auto start = Steady::now();
        if (round % 2 == 0) {
            oursRound(state, form, measured);
            plainRound(form, measured);
        } else {
            plainRound(form, measured);
            oursRound(state, form, measured);
        }
        state.SetIterationTime(msSince(start) / 1000);
        ++round;
    }
}

void Full(benchmark::State &state) { run(state, forms[0]); }
void Compact(benchmark::State &state) { run(state, forms[1]); }

} // namespace

BENCHMARK(Full)->Iterations(kRounds + 1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Compact)->Iterations(kRounds + 1)->UseManualTime()->Unit(benchmark::kMillisecond);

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
    std::printf("%d rows in a scroll area, median of %d rounds after a warm-up (ms)\n", kRows, kRounds);
    bool ran = false;
    for (const Form &form : forms) {
        if (form.ours.builds.empty() || form.plain.builds.empty())
            continue;
        ran = true;
        std::printf("\n%s, %d px wide\n%-34s %10s %10s\n", form.name, form.width, "", "painted", "plain rows");
        const auto line = [](const char *what, const std::vector<double> &ours, const std::vector<double> &plain) {
            const double a = median(ours), b = median(plain);
            std::printf("%-34s %10.2f %10.2f   ours / plain %.2f\n", what, a, b, a / b);
        };
        line("build, lay out, first frame", form.ours.builds, form.plain.builds);
        line("one task changed off screen", form.ours.middleChanges, form.plain.middleChanges);
        line("one task changed on screen", form.ours.visibleChanges, form.plain.visibleChanges);
    }
    return ran ? 0 : 1;
}
