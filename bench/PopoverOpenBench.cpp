// From the tray click to the popover painted with the sample day, beside a
// plain window of the same size shown and painted, reported as a ratio; and
// with 1,000 to 30,000 open tasks beside a plain popup of their rows. Runs on
// the platform of QT_QPA_PLATFORM (offscreen unless set).
#include "AuthService.h"
#include "Clock.h"
#include "CpuTime.h"
#include "DraftStore.h"
#include "MenuBarPopover.h"
#include "MessageStore.h"
#include "OKRStore.h"
#include "OrgStore.h"
#include "PaintWatch.h"
#include "ReduceMotion.h"
#include "TaskStore.h"
#include "ListenedQuery.h"
#include "Theme.h"
#include "TokenRefresher.h"
#include "TokenVault.h"
#include "UserDefaults.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QListWidget>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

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

// The signed-in member's stores with the sample data, as the popover reads them.
struct SignedIn
{
    SignedIn() : vault(std::make_unique<NoRefresh>()), auth(vault, false)
    {
        UserDefaults::useFile(defaults.filePath(QStringLiteral("defaults.json")));
        auth.setMock(true);
        orgs.setOrgs({{QStringLiteral("mock"), QStringLiteral("Northwind Labs"), std::nullopt},
                      {QStringLiteral("mock2"), QStringLiteral("Harbour Studio"), std::nullopt}});
        orgs.setSelectedOrgId(QStringLiteral("mock"));
        tasks.loadMock();
        inbox.loadMock();
        drafts.loadMock();
        okrs.loadMock();
        env.auth = &auth;
        env.orgs = &orgs;
        env.tasks = &tasks;
        env.inbox = &inbox;
        env.drafts = &drafts;
        env.okrs = &okrs;
    }

    QTemporaryDir defaults;
    TokenVault vault;
    AuthService auth;
    OrgStore orgs;
    TaskStore tasks;
    MessageStore inbox;
    DraftStore drafts;
    OKRStore okrs;
    AppEnvironment env;
};

void PopoverAgainstPlainWindow(benchmark::State &state)
{
    SignedIn member;
    AppEnvironment &env = member.env;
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

// The popover's task rows as a plain Qt tray program would show them: one
// list widget of the same rows in a popup.
class PlainPopup : public QWidget
{
public:
    PlainPopup(const TaskList &overdue, const TaskList &today, QSize size)
        : QWidget(nullptr, Qt::Popup | Qt::FramelessWindowHint)
    {
        auto *layout = new QVBoxLayout(this);
        auto *list = new QListWidget(this);
        layout->addWidget(list);
        QStringList rows;
        for (const TaskList *tasks : {&overdue, &today})
            for (const MTask &task : *tasks)
                rows << task.text;
        list->addItems(rows);
        resize(size);
    }
};

// A tray click to the popover painted with the member's open tasks, the
// first one (the popover built) and later ones, beside a plain popup of a
// list widget with the same rows, built and shown, then shown again. Rounds
// alternate which goes first.
void PopoverWithManyTasks(benchmark::State &state)
{
    const int size = int(state.range(0));
    Clock::set(QDateTime(QDate(2026, 3, 11), QTime(15, 30)));
    SignedIn member;
    QList<docdb::DocumentSnapshot> all;
    for (int i = 0; i < size; ++i)
        all.append(openTask(i, QStringLiteral("Task number %1").arg(i)));
    docdb::QuerySnapshot snapshot;
    snapshot.documents = all;
    for (const docdb::DocumentSnapshot &document : std::as_const(all))
        snapshot.changes.append({docdb::DocumentChange::Type::Added, document});
    member.tasks.applyOpenSnapshot(docdb::Result<docdb::QuerySnapshot>(snapshot));
    const QRect icon(600, 0, 24, 24);

    QList<double> oursFirst, oursLater, plainFirst, plainLater;
    const auto ours = [&] {
        PaintWatch paint;
        std::unique_ptr<MenuBarPopover> popover;
        auto toggle = [&] { popover->toggleFor(icon); };
        const double first = timeToPaint(paint, [&] {
            popover = std::make_unique<MenuBarPopover>(member.env);
            popover->installEventFilter(&paint);
            toggle();
        }, toggle);
        QList<double> later;
        for (int n = 0; n < 5; ++n)
            later << timeToPaint(paint, toggle, toggle);
        oursFirst << first;
        oursLater << median(later);
        return popover->size();
    };
    const QSize shown = ours(); // warm-up
    oursFirst.clear();
    oursLater.clear();
    const auto plain = [&] {
        PaintWatch paint;
        std::unique_ptr<PlainPopup> popup;
        const double first = timeToPaint(paint, [&] {
            popup = std::make_unique<PlainPopup>(member.tasks.overdue(), member.tasks.today(), shown);
            popup->installEventFilter(&paint);
            popup->show();
        }, [&] { popup->hide(); });
        QList<double> later;
        for (int n = 0; n < 5; ++n)
            later << timeToPaint(paint, [&] { popup->show(); }, [&] { popup->hide(); });
        plainFirst << first;
        plainLater << median(later);
    };
    for (auto _ : state) {
        for (int round = 0; round < 4; ++round) {
            if (round % 2) {
                plain();
                ours();
            } else {
                ours();
                plain();
            }
        }
    }
    const auto allPainted = [](const QList<double> &times) {
        return std::none_of(times.cbegin(), times.cend(), [](double ms) { return ms < 0; });
    };
    if (!allPainted(oursFirst) || !allPainted(oursLater) || !allPainted(plainFirst) || !allPainted(plainLater)) {
        state.SkipWithError("a window never painted");
        return;
    }
    const double a = median(oursFirst), b = median(plainFirst), c = median(oursLater), d = median(plainLater);
    state.counters["ratio_first"] = a / b;
    state.counters["ratio_later"] = c / d;
    std::printf("%d open tasks (%lld overdue, %lld today rows): first open %.1f ms against %.1f ms for the plain "
                "popup (ours / plain %.2f); later opens %.1f against %.1f ms (%.2f)\n",
                size, qlonglong(member.tasks.overdue().size()), qlonglong(member.tasks.today().size()), a, b, a / b, c,
                d, c / d);
    Clock::reset();
}

} // namespace

BENCHMARK(PopoverAgainstPlainWindow)->Iterations(50)->Unit(benchmark::kMillisecond);
BENCHMARK(PopoverWithManyTasks)->Arg(1000)->Arg(10000)->Arg(30000)->Iterations(1)->Unit(benchmark::kMillisecond);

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
