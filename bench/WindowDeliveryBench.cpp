// The main window's answer to a listener delivery at 1,000 to 100,000 open
// tasks, as the client delivers it (every document, the modified one named as
// the only change): a delivery that renames one task on screen against one
// that names the same task unchanged (a write echoed back), each followed by
// the layout pass and the paint it causes. Rows are kept by task id, so the
// rename redraws one row: renamed ÷ unchanged should stay close to 1, and a
// renamed task should cost the same whatever the list holds (renamed ÷
// renamed at the first size).
//
//   bench_window_delivery [SIZE...]   (default 1000 10000 100000, first size first)
//
// CPU time of the main thread, medians of the rounds after a warm-up round;
// the two deliveries alternate, and so do the sizes.
#include "Clock.h"
#include "MainWindowView.h"
#include "ShellFixture.h"
#include "StoreFixtures.h"
#include "TaskStore.h"
#include "Theme.h"

#include "CpuTime.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

constexpr int kRounds = 30;
// An overdue task, so its row is in the first section drawn.
constexpr int kChanged = 1;

docdb::QuerySnapshot openTasks(int count, const QString &changedTitle)
{
    docdb::QuerySnapshot snapshot;
    snapshot.documents.reserve(count);
    for (int i = 0; i < count; ++i) {
        const char *tags[] = {"eng", "ops", "design", "growth"};
        docdb::Map data{{"text", i == kChanged ? changedTitle : QStringLiteral("Task %1 of the quarter").arg(i)},
                        {"done", false},
                        {"tags", docdb::Array{QString::fromLatin1(tags[i % 4])}},
                        {"order", double(i)}};
        if (i % 3)
            data.insert(QStringLiteral("dueDate"), QStringLiteral("2026-03-%1").arg(5 + i % 20, 2, 10, QLatin1Char('0')));
        snapshot.documents.append(StoreFixtures::doc(QStringLiteral("t%1").arg(i), data));
    }
    snapshot.changes.append({docdb::DocumentChange::Type::Modified, snapshot.documents.at(kChanged)});
    return snapshot;
}

// One window over its own store, and the two deliveries it alternates.
struct Sized
{
    explicit Sized(int count)
        : first(openTasks(count, QStringLiteral("Changing task"))),
          second(openTasks(count, QStringLiteral("Changing task, renamed")))
    {
        docdb::QuerySnapshot whole = first;
        whole.changes.clear();
        shell.tasks.applyOpenSnapshot(whole);
        shell.tasks.applyDoneSnapshot(docdb::QuerySnapshot{});
        window = std::make_unique<MainWindowView>(shell.environment());
        window->resize(960, 820);
        window->show();
        QApplication::processEvents();
    }

    double deliver(const docdb::QuerySnapshot &snapshot)
    {
        const double began = threadCpuMs();
        shell.tasks.applyOpenSnapshot(snapshot);
        // The window's list is rebuilt on the turn after the delivery.
        QApplication::sendPostedEvents();
        window->repaint();
        return threadCpuMs() - began;
    }

    Shell shell;
    const docdb::QuerySnapshot first, second;
    std::unique_ptr<MainWindowView> window;
    QList<double> changed, unchanged;
};

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Theme::registerFonts();
    QList<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes << std::atoi(argv[i]);
    if (sizes.isEmpty())
        sizes = {1000, 10000, 100000};
    Clock::set(QDateTime(QDate(2026, 3, 11), QTime(10, 0)));
    std::vector<std::unique_ptr<Sized>> windows;
    for (const int count : std::as_const(sizes))
        windows.push_back(std::make_unique<Sized>(count));
    // The sizes take turns round by round, so a busy moment of the machine
    // falls on all of them. The first deliveries after a window is shown
    // build what later ones reuse (row widgets, text layouts): a warm-up
    // round, left out.
    for (int round = -1; round < kRounds; ++round) {
        const bool flip = round % 2 == 0;
        for (const auto &sized : windows) {
            const docdb::QuerySnapshot &now = flip ? sized->second : sized->first;
            const double changed = sized->deliver(now);
            const double unchanged = sized->deliver(now);
            if (round >= 0) {
                sized->changed << changed;
                sized->unchanged << unchanged;
            }
        }
    }
    std::printf("open tasks  1 renamed  nothing changed  renamed÷nothing  renamed÷at first  (ms of CPU, median of %d)\n",
                kRounds);
    const double atFirst = median(windows.front()->changed);
    for (const auto &sized : windows) {
        const double changed = median(sized->changed), unchanged = median(sized->unchanged);
        std::printf("%10lld  %9.3f  %15.3f  %15.2f  %16.2f\n", (long long)sized->shell.tasks.open().size(), changed,
                    unchanged, changed / unchanged, changed / atFirst);
    }
    Clock::reset();
    return 0;
}
