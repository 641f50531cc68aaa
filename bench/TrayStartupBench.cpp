// Start-up to the tray icon shown: the app in mock mode against the smallest
// Qt Widgets program with a tray icon, alternated in one run on a private X
// display with a tray (the tests' desktop peer), reported as a ratio.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

struct Desktop
{
    QTemporaryDir state;
    QString display, bus;
    bool up = false;

    Desktop()
    {
        QProcess start;
        start.start(QStringLiteral(MIRVON_DESKTOP_SCRIPT), {QStringLiteral("start"), state.path()});
        up = start.waitForFinished(60000) && start.exitCode() == 0;
        if (!up) {
            std::fprintf(stderr, "The private desktop did not start: %s\n", start.readAllStandardError().constData());
            return;
        }
        display = readFile(QStringLiteral("display"));
        bus = readFile(QStringLiteral("address"));
    }
    ~Desktop()
    {
        QProcess::execute(QStringLiteral(MIRVON_DESKTOP_SCRIPT), {QStringLiteral("stop"), state.path()});
    }
    QString readFile(const QString &name) const
    {
        QFile f(state.filePath(name));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).trimmed() : QString();
    }
};

// Milliseconds from launch to the program's ready line; -1 when it never came.
double timeToTray(const Desktop &desktop, const QString &program, const QTemporaryDir &home)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), desktop.display);
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), desktop.bus);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("MIRVON_MOCK"), QStringLiteral("1"));
    env.insert(QStringLiteral("MIRVON_REPORT_READY"), QStringLiteral("1"));
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
    p.setProcessEnvironment(env);
    QElapsedTimer clock;
    clock.start();
    p.start(program, {});
    QByteArray out;
    double ms = -1;
    while (clock.elapsed() < 20000 && p.waitForReadyRead(20000)) {
        out += p.readAllStandardOutput();
        if (out.contains("tray-ready")) {
            ms = clock.nsecsElapsed() / 1e6;
            break;
        }
    }
    p.kill();
    p.waitForFinished();
    return ms;
}

void TrayStartupAgainstBaseline(benchmark::State &state)
{
    Desktop desktop;
    if (!desktop.up) {
        state.SkipWithError("no private desktop");
        return;
    }
    QTemporaryDir home;
    double app = 0, baseline = 0;
    int runs = 0;
    for (auto _ : state) {
        const double a = timeToTray(desktop, QStringLiteral(MIRVON_BINARY), home);
        const double b = timeToTray(desktop, QStringLiteral(MIRVON_BASELINE), home);
        if (a < 0 || b < 0) {
            state.SkipWithError("a program never showed its tray icon");
            return;
        }
        app += a;
        baseline += b;
        ++runs;
    }
    state.counters["app_ms"] = app / runs;
    state.counters["baseline_ms"] = baseline / runs;
    state.counters["ratio"] = app / baseline;
    std::printf("start-up to tray icon: app %.1f ms, minimal Qt tray program %.1f ms, ratio %.2f\n", app / runs,
                baseline / runs, app / baseline);
}

} // namespace

BENCHMARK(TrayStartupAgainstBaseline)->Iterations(10)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication qt(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
