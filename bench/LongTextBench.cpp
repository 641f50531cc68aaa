// The popover and the main window built and opened to their first paint
// with service text of unusual length (a 1 MB task title, a 200,000-character
// agent message body) against the same windows with the same tasks and
// message at ordinary lengths, in one process, alternated (A/B, B/A) after a
// warm-up, medians. Prints the difference in milliseconds and long ÷ ordinary.
// Runs on the platform of QT_QPA_PLATFORM (offscreen unless set).
//   bench_long_text --benchmark_filter=Popover/0   the long message body alone
//   bench_long_text --benchmark_filter=Popover/1   the long title and body
// Also two lines of a 1 MB title laid out from a prefix of the text against
// a layout of the whole text stopped after those lines.
//
// With caches cold: each first open in a process of its own (the bench runs
// itself once per open, long and ordinary alternated), so nothing a first
// open shapes, lays out or draws is kept from an earlier one:
//   bench_long_text --cold[=rounds]
#include "Clock.h"
#include "LongText.h"
#include "MainWindowView.h"
#include "MenuBarPopover.h"
#include "OKRStore.h"
#include "PaintWatch.h"
#include "ShellFixture.h"
#include "StoreFixtures.h"
#include "TextClamp.h"
#include "Theme.h"
#include "WindowFixtures.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTextLayout>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int rounds = 5;
constexpr int warmUp = 1;
// Long enough for the text as the window laid it out before its line limit.
constexpr qint64 paintTimeoutMs = 600000;

// A signed-in member with a few tasks due today and one open agent message;
// `longTitle` and `longBody` make the first task's title 1 MB and the
// message's body 200,000 characters.
struct Member
{
    Shell shell;
    OKRStore okrs;

    Member(bool longTitle, bool longBody)
    {
        const QString title = longTitle ? longText(QStringLiteral("Prepare the quarterly review deck "), 1 << 20)
                                        : QStringLiteral("Prepare the quarterly review deck");
        const auto today = std::optional<QString>(Clock::now().date().toString(Qt::ISODate));
        feed(shell.tasks, openTasks({{.id = QStringLiteral("t0"), .text = title, .due = today},
                                     {.id = QStringLiteral("t1"), .text = QStringLiteral("Call Dana"), .due = today},
                                     {.id = QStringLiteral("t2"), .text = QStringLiteral("Book the offsite room"),
                                      .today = today, .tags = {QStringLiteral("ops")}},
                                     {.id = QStringLiteral("t3"), .text = QStringLiteral("Read the planning doc")}}));
        const QString body = longBody ? longText(QStringLiteral("The launch review moved to Thursday. "), 200000)
                                      : QStringLiteral("The launch review moved to Thursday.");
        const docdb::Map message{{QStringLiteral("from"), QStringLiteral("brain")},
                                 {QStringLiteral("kind"), QStringLiteral("update")},
                                 {QStringLiteral("status"), QStringLiteral("open")},
                                 {QStringLiteral("title"), QStringLiteral("Two things from last night's sweep")},
                                 {QStringLiteral("body"), body},
                                 {QStringLiteral("createdAt"), docdb::Timestamp{Clock::nowMillis() / 1000 - 600, 0}}};
        shell.inbox.applySnapshot(StoreFixtures::snapshot({StoreFixtures::doc(QStringLiteral("m1"), message)}));
    }

    AppEnvironment environment()
    {
        AppEnvironment env = shell.environment();
        env.okrs = &okrs;
        return env;
    }
};

// Milliseconds from building the window to its first paint; -1 when it did
// not paint in time.
template<typename Window, typename Open>
double buildToPaint(AppEnvironment env, Open open)
{
    QElapsedTimer clock;
    clock.start();
    auto window = std::make_unique<Window>(env);
    PaintWatch watch;
    window->installEventFilter(&watch);
    open(*window);
    while (!watch.painted && clock.elapsed() < paintTimeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const double ms = clock.nsecsElapsed() / 1e6;
    window->removeEventFilter(&watch);
    window.reset();
    QCoreApplication::processEvents();
    return watch.painted ? ms : -1;
}

double median(std::vector<double> values)
{
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

template<typename Window, typename Open>
void longAgainstOrdinary(benchmark::State &state, const char *what, Open open)
{
    Clock::set(QDateTime(QDate(2026, 3, 11), QTime(10, 0)));
    const bool longTitle = state.range(0) != 0;
    Member ordinary(false, false);
    Member unusual(longTitle, true);
    std::vector<double> ours, peer;
    for (auto _ : state) {
        for (int round = 0; round < warmUp + rounds; ++round) {
            // A/B, then B/A.
            const bool longFirst = round % 2;
            double a = buildToPaint<Window>((longFirst ? unusual : ordinary).environment(), open);
            double b = buildToPaint<Window>((longFirst ? ordinary : unusual).environment(), open);
            if (longFirst)
                std::swap(a, b);
            if (a < 0 || b < 0) {
                state.SkipWithError("a window never painted");
                return;
            }
            if (round >= warmUp) {
                peer.push_back(a);
                ours.push_back(b);
            }
        }
    }
    const double withLong = median(ours), without = median(peer);
    state.counters["long_ms"] = withLong;
    state.counters["ordinary_ms"] = without;
    state.counters["ratio"] = withLong / without;
    std::printf("%s to first paint, %s: long text %.2f ms, ordinary %.2f ms, difference %+.2f ms, ratio %.2f\n", what,
                longTitle ? "1 MB title and 200,000-character body" : "200,000-character body", withLong, without,
                withLong - without, withLong / without);
    std::fflush(stdout);
    Clock::reset();
}


// Two lines of a 1 MB title: TextClamp (a prefix of the text) against one
// QTextLayout over the whole text whose createLine() stops after the lines
// wanted, alternated, medians.
void TwoLinesOfAMegabyte(benchmark::State &state)
{
    const QFont font = Theme::interFont(14);
    const QString title = longText(QStringLiteral("Prepare the quarterly review deck "), 1 << 20);
    const auto ours = [&] {
        TextClamp clamp(font, 2, 3);
        clamp.setText(title);
        return clamp.layout(480).lines.size();
    };
    const auto stopEarly = [&] {
        QTextLayout layout(title, font);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        qsizetype lines = 0;
        for (QTextLine line = layout.createLine(); line.isValid() && lines < 3; line = layout.createLine()) {
            line.setLineWidth(480);
            ++lines;
        }
        layout.endLayout();
        return lines;
    };
    const auto time = [](const auto &run) {
        QElapsedTimer clock;
        clock.start();
        benchmark::DoNotOptimize(run());
        return clock.nsecsElapsed() / 1e6;
    };
    time(ours);
    time(stopEarly);
    std::vector<double> a, b;
    bool flip = false;
    for (auto _ : state) {
        flip = !flip;
        if (flip) {
            a.push_back(time(ours));
            b.push_back(time(stopEarly));
        } else {
            b.push_back(time(stopEarly));
            a.push_back(time(ours));
        }
    }
    state.counters["prefix_ms"] = median(a);
    state.counters["stop_early_ms"] = median(b);
    state.counters["ratio"] = median(a) / median(b);
    std::printf("two lines of a 1 MB title: prefix %.3f ms, whole text with createLine() stopped early %.3f ms, "
                "ratio %.4f\n",
                median(a), median(b), median(a) / median(b));
    std::fflush(stdout);
}

const auto openPopover = [](MenuBarPopover &popover) { popover.toggleFor(QRect(600, 0, 24, 24)); };
const auto openMainWindow = [](MainWindowView &window) {
    window.resize(960, 820);
    window.show();
};

// One first open in this process: prints its milliseconds to first paint.
int openOnce(const QByteArray &what)
{
    Clock::set(QDateTime(QDate(2026, 3, 11), QTime(10, 0)));
    const bool longText = what.endsWith(":long");
    Member member(longText, longText);
    const double ms = what.startsWith("popover") ? buildToPaint<MenuBarPopover>(member.environment(), openPopover)
                                                 : buildToPaint<MainWindowView>(member.environment(), openMainWindow);
    std::printf("%.3f\n", ms);
    return ms < 0 ? 1 : 0;
}

// Each open in a fresh process, long and ordinary alternated (A/B, B/A).
int coldOpens(const QString &self, int rounds)
{
    const auto child = [&](const QString &what) {
        QProcess process;
        process.setStandardErrorFile(QProcess::nullDevice());
        process.start(self, {QStringLiteral("--open-once=") + what});
        if (!process.waitForFinished(int(paintTimeoutMs)) || process.exitCode() != 0)
            return -1.0;
        return process.readAllStandardOutput().trimmed().toDouble();
    };
    for (const char *window : {"popover", "main window"}) {
        std::vector<double> withLong, without;
        for (int round = 0; round < rounds; ++round) {
            const bool longFirst = round % 2;
            const QString name = QString::fromLatin1(window);
            const double a = child(name + (longFirst ? ":long" : ":ordinary"));
            const double b = child(name + (longFirst ? ":ordinary" : ":long"));
            if (a < 0 || b < 0) {
                std::fprintf(stderr, "a %s never painted\n", window);
                return 1;
            }
            withLong.push_back(longFirst ? a : b);
            without.push_back(longFirst ? b : a);
        }
        const double l = median(withLong), o = median(without);
        std::printf("%s, cold first open to first paint, 1 MB title and 200,000-character body: long text %.2f ms, "
                    "ordinary %.2f ms, difference %+.2f ms, ratio %.2f (%d processes each)\n",
                    window, l, o, l - o, l / o, rounds);
        std::fflush(stdout);
    }
    return 0;
}

void Popover(benchmark::State &state) { longAgainstOrdinary<MenuBarPopover>(state, "popover", openPopover); }

void MainWindow(benchmark::State &state) { longAgainstOrdinary<MainWindowView>(state, "main window", openMainWindow); }

BENCHMARK(TwoLinesOfAMegabyte)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(Popover)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(MainWindow)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Theme::registerFonts();
    Theme::applyToApplication();
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg.startsWith("--open-once="))
            return openOnce(arg.mid(12));
        if (arg == "--cold" || arg.startsWith("--cold="))
            return coldOpens(QCoreApplication::applicationFilePath(), arg.size() > 7 ? std::max(2, arg.mid(7).toInt()) : 10);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
