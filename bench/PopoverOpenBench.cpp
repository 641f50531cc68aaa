// From the tray click to the popover painted with the sample day, beside a
// plain window of the same size shown and painted, reported as a ratio. Runs
// on the platform of QT_QPA_PLATFORM (offscreen unless set).
#include "AuthService.h"
#include "DraftStore.h"
#include "MenuBarPopover.h"
#include "MessageStore.h"
#include "OKRStore.h"
#include "OrgStore.h"
#include "PaintWatch.h"
#include "ReduceMotion.h"
#include "TaskStore.h"
#include "Theme.h"
#include "TokenRefresher.h"
#include "TokenVault.h"
#include "UserDefaults.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

class NoRefresh : public TokenRefresher
{
public:
    std::shared_ptr<Handle> start(const AuthTokens &, Done) override { return nullptr; }
};

// Milliseconds from `show` until the window has painted; `hide` then puts it away.
template<typename Show, typename Hide>
double timeToPaint(PaintWatch &watch, Show show, Hide hide)
{
    watch.painted = false;
    QElapsedTimer clock;
    clock.start();
    show();
    while (!watch.painted && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const double ms = clock.nsecsElapsed() / 1e6;
    hide();
    QCoreApplication::processEvents();
    return watch.painted ? ms : -1;
}

void PopoverAgainstPlainWindow(benchmark::State &state)
{
    QTemporaryDir defaults;
    UserDefaults::useFile(defaults.filePath(QStringLiteral("defaults.json")));
    TokenVault vault(std::make_unique<NoRefresh>());
    AuthService auth(vault, false);
    auth.setMock(true);
    OrgStore orgs;
    orgs.setOrgs({{QStringLiteral("mock"), QStringLiteral("Northwind Labs"), std::nullopt},
                  {QStringLiteral("mock2"), QStringLiteral("Harbour Studio"), std::nullopt}});
    orgs.setSelectedOrgId(QStringLiteral("mock"));
    TaskStore tasks;
    MessageStore inbox;
    DraftStore drafts;
    OKRStore okrs;
    tasks.loadMock();
    inbox.loadMock();
    drafts.loadMock();
    okrs.loadMock();
    AppEnvironment env;
    env.auth = &auth;
    env.orgs = &orgs;
    env.tasks = &tasks;
    env.inbox = &inbox;
    env.drafts = &drafts;
    env.okrs = &okrs;

    const QRect icon(600, 0, 24, 24);
    MenuBarPopover popover(env);
    PaintWatch popoverPaint;
    popover.installEventFilter(&popoverPaint);
    // One opening first, as the tray's first click builds what later ones reuse.
    // A second click puts it away, as the member does (a hide from elsewhere
    // would read as the closing click and swallow the next opening).
    auto openPopover = [&] { popover.toggleFor(icon); };
    auto closePopover = [&] { popover.toggleFor(icon); };
    timeToPaint(popoverPaint, openPopover, closePopover);
    QWidget plain(nullptr, Qt::Popup | Qt::FramelessWindowHint);
    plain.resize(popover.size());
    PaintWatch plainPaint;
    plain.installEventFilter(&plainPaint);

    double ours = 0, baseline = 0;
    int runs = 0;
    for (auto _ : state) {
        const double a = timeToPaint(popoverPaint, openPopover, closePopover);
        const double b = timeToPaint(plainPaint, [&] { plain.show(); }, [&] { plain.hide(); });
        if (a < 0 || b < 0) {
            state.SkipWithError("a window never painted");
            return;
        }
        ours += a;
        baseline += b;
        ++runs;
    }
    state.counters["popover_ms"] = ours / runs;
    state.counters["plain_ms"] = baseline / runs;
    state.counters["ratio"] = ours / baseline;
    std::printf("tray click to painted: popover %.2f ms, plain window of its size %.2f ms, ratio %.2f\n", ours / runs,
                baseline / runs, ours / baseline);
}

} // namespace

BENCHMARK(PopoverAgainstPlainWindow)->Iterations(50)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Theme::registerFonts();
    Theme::applyToApplication();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
