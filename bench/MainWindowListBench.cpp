// The main window's task list at 1,000, 10,000 and 30,000 open tasks (and 200
// finished), on the real task store filled as its listeners fill it, against
// a plain Qt table of the same rows: a QTableView over a QStandardItemModel
// (a checkable title column and a due-date column) behind one
// QSortFilterProxyModel whose filter tests the view and the query and whose
// sort orders the view, with a search field above it.
//
// Each round builds both windows and takes both through the same steps: build
// to first paint, a delivery changing one task, one character typed into the
// search field, the search cleared, a switch to each view (dates → tags →
// completed → dates), one page of scrolling. Ours and the plain table
// alternate step by step, ours first in even rounds and second in odd ones;
// the first round warms up and is left out; the tables print medians.
//
// Each step is timed twice, the same way for both:
// - CPU: the process's CPU time from the step's start until the window has
//   settled, that is painted nothing for `quietMs` (transitions the step
//   starts are counted; the quiet wait itself sleeps);
// - first frame: wall time from the step's start until the posted events,
//   the layout pass and the paints they cause have run.
//
//   bench_window_list [--rounds=N] [--sizes=1000,10000,30000] [--no-warm-up]
// (N measured rounds after the warm-up round, default 5; --no-warm-up
// measures the first round too, for a quick look at slow code).
#include "Clock.h"
#include "DateISO.h"
#include "MainWindow.h"
#include "MainWindowView.h"
#include "SearchField.h"
#include "ShellFixture.h"
#include "StoreFixtures.h"
#include "TaskPage.h"
#include "TaskStore.h"
#include "Theme.h"

#include <QApplication>
#include <QHash>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QEventLoop>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int doneCount = 200;
constexpr int quietMs = 300;
// A step that keeps painting this long is cut off (and says so).
constexpr int settleCapMs = 120000;
const QSize windowSize(960, 820);
// The typed character: in about one title in four, a few tags and notes.
constexpr char typed = 'k';

// Forty tags, a few of them holding the typed character.
const QStringList &tagPool()
{
    static const QStringList tags = [] {
        QStringList list{QStringLiteral("marketing"), QStringLiteral("backend"), QStringLiteral("kpi")};
        for (int i = list.size(); i < 40; ++i)
            list.append(QStringLiteral("area-%1").arg(i));
        return list;
    }();
    return tags;
}

QString title(int index, std::mt19937 &random)
{
    static const char *const verbs[] = {"Draft", "Review", "Ship", "Plan", "Fix", "Call", "Write", "Send", "Score",
                                        "Move", "Clear", "Read"};
    static const char *const things[] = {"the quarterly deck", "trial scoring", "the win-back list",
                                         "the hiring plan",    "the budget",    "the roadmap",
                                         "the help articles",  "onboarding",    "the upgrade prompt",
                                         "the investor note",  "the backlog",   "the design review",
                                         "the setup wizard",   "the pricing page"};
    std::uniform_int_distribution<int> verb(0, std::size(verbs) - 1), thing(0, std::size(things) - 1);
    return QStringLiteral("%1 %2 (%3)").arg(QLatin1String(verbs[verb(random)]), QLatin1String(things[thing(random)])).arg(index);
}

docdb::DocumentSnapshot document(int index, bool done, std::mt19937 &random)
{
    std::uniform_int_distribution<int> offset(-30, 60), tagCount(0, 2);
    std::uniform_int_distribution<qsizetype> tag(0, tagPool().size() - 1);
    const QString id = QStringLiteral("%1%2").arg(done ? QLatin1Char('d') : QLatin1Char('o')).arg(index);
    docdb::Array tags;
    for (int i = tagCount(random); i > 0; --i)
        tags.append(tagPool().at(tag(random)));
    docdb::Map data{{"text", title(index, random)},
                    {"done", done},
                    {"tags", tags},
                    {"order", double(index)},
                    {"description", index % 4 ? QString() : QStringLiteral("Notes for task %1").arg(index)}};
    if (index % 5)
        data.insert(QStringLiteral("dueDate"), DateISO::addingDays(offset(random)));
    if (index % 7 == 0)
        data.insert(QStringLiteral("todayDate"), DateISO::today());
    if (done)
        data.insert(QStringLiteral("doneAt"), Clock::nowMillis() - qint64(index + 1) * 3600 * 1000);
    return StoreFixtures::doc(id, data);
}

struct Deliveries
{
    docdb::QuerySnapshot open, done;
};

Deliveries deliveries(int openCount)
{
    Deliveries made;
    std::mt19937 random(7);
    for (int i = 0; i < openCount; ++i)
        made.open.documents.append(document(i, false, random));
    for (int i = 0; i < doneCount; ++i)
        made.done.documents.append(document(i, true, random));
    // A listener's first snapshot names every document as added.
    for (docdb::QuerySnapshot *snapshot : {&made.open, &made.done})
        for (const docdb::DocumentSnapshot &document : std::as_const(snapshot->documents))
            snapshot->changes.append({docdb::DocumentChange::Type::Added, document});
    return made;
}

// The process's CPU time in milliseconds (every thread).
double cpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

using Steady = std::chrono::steady_clock;
double msSince(Steady::time_point start)
{
    return std::chrono::duration<double, std::milli>(Steady::now() - start).count();
}

// Sees every paint of the watched window's widgets, and waits for the window
// to settle: no paint for `quietMs`. The wait sleeps in the event loop.
class PaintWatch : public QObject
{
public:
    QWidget *window = nullptr;

    PaintWatch()
    {
        quiet_.setSingleShot(true);
        quiet_.setInterval(quietMs);
        cap_.setSingleShot(true);
        cap_.setInterval(settleCapMs);
        connect(&quiet_, &QTimer::timeout, &loop_, &QEventLoop::quit);
        connect(&cap_, &QTimer::timeout, &loop_, [this] {
            cutOff_ = true;
            loop_.quit();
        });
    }

    // False when the window kept painting until the cap.
    bool settle()
    {
        cutOff_ = false;
        quiet_.start();
        cap_.start();
        loop_.exec();
        quiet_.stop();
        cap_.stop();
        return !cutOff_;
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && window && watched->isWidgetType()
            && static_cast<QWidget *>(watched)->window() == window && quiet_.isActive())
            quiet_.start();
        return false;
    }

private:
    QEventLoop loop_;
    QTimer quiet_, cap_;
    bool cutOff_ = false;
};
PaintWatch *paintWatch = nullptr;

struct Timing
{
    double cpu = 0;
    double firstFrame = 0;
    bool cutOff = false;
};

// Runs the step, which returns its window, and times it (see the head of the
// file).
template <typename Step>
Timing timed(Step &&step)
{
    Timing timing;
    const double cpu = cpuMs();
    const auto began = Steady::now();
    paintWatch->window = step();
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QApplication::processEvents();
    timing.firstFrame = msSince(began);
    timing.cutOff = !paintWatch->settle();
    // The quiet wait sleeps: its CPU time is next to none.
    timing.cpu = cpuMs() - cpu;
    return timing;
}

enum Step { build, delivery, type, clear, toTags, toCompleted, toDates, scroll, stepCount };
const char *const stepNames[stepCount] = {"build to first paint", "one task changed by a delivery",
                                          "one character typed into search", "search cleared",
                                          "view dates -> tags", "view tags -> completed",
                                          "view completed -> dates", "one page scrolled"};

// Our side: the real window on the real store.
struct Ours
{
    Shell shell;
    std::unique_ptr<MainWindowView> window;

    explicit Ours(const Deliveries &data)
    {
        shell.tasks.applyOpenSnapshot(data.open);
        shell.tasks.applyDoneSnapshot(data.done);
    }
    TaskPage *page() const { return window->taskPage(); }
    QWidget *make()
    {
        window = std::make_unique<MainWindowView>(shell.environment());
        window->resize(windowSize);
        window->show();
        return window.get();
    }
    qsizetype listed() const
    {
        qsizetype rows = 0;
        for (const MainWindow::Section &section : window->model()->sections())
            rows += section.items.size();
        return rows;
    }
    QScrollBar *scrollBar() const { return page()->scrollArea()->verticalScrollBar(); }
    QLineEdit *searchField() const { return page()->searchField()->field(); }
    void setView(MainWindow::ListView view) { window->model()->setView(view); }
};

enum PlainRole { searchRole = Qt::UserRole + 1, doneRole, dueRole, tagRole, finishedRole };

// The plain table's one proxy: a search lists every task that matches, open
// or finished, as ours does; otherwise the rows of the chosen view.
class PlainRows : public QSortFilterProxyModel
{
public:
    void setFilter(const QString &query, const QString &done)
    {
        query_ = query.toLower();
        done_ = done;
        invalidateFilter();
    }

protected:
    bool filterAcceptsRow(int row, const QModelIndex &parent) const override
    {
        const QModelIndex index = sourceModel()->index(row, 0, parent);
        if (!query_.isEmpty())
            return index.data(searchRole).toString().contains(query_);
        return index.data(doneRole).toString() == done_;
    }

private:
    QString query_;
    QString done_ = QStringLiteral("0");
};

// The plain table: the same tasks as items, chosen and ordered for the view
// and searched by one stock proxy.
struct Plain
{
    QStandardItemModel items;
    PlainRows viewRows; // the rows of the chosen view or the search, in the view's order
    std::unique_ptr<QWidget> window;
    QLineEdit *search = nullptr;
    QTableView *table = nullptr;
    QHash<QString, QStandardItem *> byId;
    QString viewDone = QStringLiteral("0");

    static QString searchText(const MTask &task)
    {
        QStringList parts{task.text.toLower(), task.description.toLower()};
        if (task.link && task.link->label)
            parts.append(task.link->label->toLower());
        parts.append(task.tags);
        return parts.join(QLatin1Char('\n'));
    }

    void append(const MTask &task)
    {
        auto *text = new QStandardItem(task.text);
        text->setCheckable(true);
        text->setCheckState(task.done ? Qt::Checked : Qt::Unchecked);
        text->setData(searchText(task), searchRole);
        text->setData(task.done ? QStringLiteral("1") : QStringLiteral("0"), doneRole);
        text->setData(task.dueDate.value_or(QStringLiteral("9999-99-99")), dueRole);
        text->setData(task.tags.isEmpty() ? QStringLiteral("\uffff") : task.tags.first(), tagRole);
        text->setData(task.doneAt.value_or(0), finishedRole);
        auto *due = new QStandardItem(task.dueDate.value_or(QString()));
        byId.insert(task.id, text);
        items.appendRow({text, due});
    }

    QWidget *make(const TaskStore &tasks)
    {
        items.clear();
        byId.clear();
        items.setColumnCount(2);
        for (const MTask &task : tasks.open())
            append(task);
        for (const MTask &task : tasks.recentlyDone())
            append(task);
        viewRows.setSourceModel(&items);
        viewRows.setFilter(QString(), viewDone);
        viewRows.setSortRole(dueRole);
        viewRows.sort(0);
        window = std::make_unique<QWidget>();
        auto *column = new QVBoxLayout(window.get());
        search = new QLineEdit;
        table = new QTableView;
        table->setModel(&viewRows);
        table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
        QObject::connect(search, &QLineEdit::textChanged, window.get(), [this](const QString &text) {
            viewRows.setFilter(text, viewDone);
        });
        column->addWidget(search);
        column->addWidget(table);
        window->resize(windowSize);
        window->show();
        return window.get();
    }

    void setView(MainWindow::ListView view)
    {
        const bool done = view == MainWindow::ListView::completed;
        viewDone = done ? QStringLiteral("1") : QStringLiteral("0");
        viewRows.setFilter(search ? search->text() : QString(), viewDone);
        viewRows.setSortRole(done ? finishedRole : view == MainWindow::ListView::tags ? tagRole : dueRole);
        viewRows.sort(0, done ? Qt::DescendingOrder : Qt::AscendingOrder);
    }
};

struct Figures
{
    std::vector<Timing> ours[stepCount], plain[stepCount];
    qsizetype oursHits = -1, plainHits = -1;
    bool cutOff = false;
};
std::map<int, Figures> figures;

void scrollToAThird(QScrollBar *bar)
{
    bar->setValue(bar->maximum() / 3);
}

void round(benchmark::State &state, int openCount, const Deliveries &data, bool oursFirst, bool measured)
{
    Figures &f = figures[openCount];
    Ours ours(data);
    Plain plain;
    auto both = [&](Step step, auto &&oursStep, auto &&plainStep) {
        auto run = [&](bool isOurs) {
            const Timing timing = isOurs ? timed(oursStep) : timed(plainStep);
            if (timing.cutOff)
                f.cutOff = true;
            if (measured)
                (isOurs ? f.ours : f.plain)[step].push_back(timing);
        };
        run(oursFirst);
        run(!oursFirst);
    };
    both(build, [&] { return ours.make(); }, [&] { return plain.make(ours.shell.tasks); });

    const std::optional<QString> firstRow = ours.window->model()->walkOrder().value(0);
    if (!firstRow) {
        state.SkipWithError("the window lists no task");
        return;
    }
    // A title change of the first row drawn, so the change is on screen.
    // As the client delivers it: every document, and the one modified one as
    // the only change.
    docdb::QuerySnapshot changed = data.open;
    changed.changes.clear();
    for (docdb::DocumentSnapshot &doc : changed.documents) {
        if (doc.id == *firstRow) {
            doc.data.insert(QStringLiteral("text"), doc.data.value(QStringLiteral("text")).toString() + QStringLiteral(" (renamed)"));
            changed.changes.append({docdb::DocumentChange::Type::Modified, doc});
        }
    }
    both(
        delivery,
        [&] {
            ours.shell.tasks.applyOpenSnapshot(changed);
            return ours.window.get();
        },
        [&] {
            QStandardItem *item = plain.byId.value(*firstRow);
            item->setText(item->text() + QStringLiteral(" (renamed)"));
            return plain.window.get();
        });

    both(
        type,
        [&] {
            QTest::keyClick(ours.searchField(), typed);
            return ours.window.get();
        },
        [&] {
            QTest::keyClick(plain.search, typed);
            return plain.window.get();
        });
    f.oursHits = ours.listed();
    f.plainHits = plain.viewRows.rowCount();
    both(
        clear,
        [&] {
            QTest::keyClick(ours.searchField(), Qt::Key_Backspace);
            return ours.window.get();
        },
        [&] {
            QTest::keyClick(plain.search, Qt::Key_Backspace);
            return plain.window.get();
        });

    const std::pair<Step, MainWindow::ListView> switches[] = {
        {toTags, MainWindow::ListView::tags},
        {toCompleted, MainWindow::ListView::completed},
        {toDates, MainWindow::ListView::dates}};
    for (const auto &[step, view] : switches) {
        both(
            step,
            [&, view = view] {
                ours.setView(view);
                return ours.window.get();
            },
            [&, view = view] {
                plain.setView(view);
                return plain.window.get();
            });
    }

    scrollToAThird(ours.scrollBar());
    scrollToAThird(plain.table->verticalScrollBar());
    timed([&] { return ours.window.get(); });
    timed([&] { return plain.window.get(); });
    both(
        scroll,
        [&] {
            ours.scrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
            return ours.window.get();
        },
        [&] {
            plain.table->verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
            return plain.window.get();
        });
}

bool warmUp = true;

void WindowList(benchmark::State &state)
{
    const int openCount = int(state.range(0));
    const Deliveries data = deliveries(openCount);
    int index = 0;
    for (auto _ : state) {
        const auto began = Steady::now();
        round(state, openCount, data, index % 2 == 0, index > 0 || !warmUp);
        state.SetIterationTime(msSince(began) / 1000);
        ++index;
    }
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

void printTable(const char *what, double Timing::*measure)
{
    std::printf("\n%s, median ms over the measured rounds\n", what);
    std::printf("%-8s %-34s %12s %12s %10s\n", "open", "step", "ours", "plain table", "ours/plain");
    for (const auto &[openCount, f] : figures) {
        for (int step = 0; step < stepCount; ++step) {
            std::vector<double> ours, plain;
            for (const Timing &t : f.ours[step])
                ours.push_back(t.*measure);
            for (const Timing &t : f.plain[step])
                plain.push_back(t.*measure);
            if (ours.empty() || plain.empty())
                continue;
            const double o = median(ours), p = median(plain);
            std::printf("%-8d %-34s %12.2f %12.2f %10.1f\n", openCount, stepNames[step], o, p, p > 0 ? o / p : 0.0);
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int rounds = 5;
    QList<int> sizes{1000, 10000, 30000};
    std::vector<char *> rest;
    for (int i = 0; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg.startsWith("--rounds=")) {
            rounds = std::max(1, arg.mid(9).toInt());
        } else if (arg == "--no-warm-up") {
            warmUp = false;
        } else if (arg.startsWith("--sizes=")) {
            sizes.clear();
            for (const QByteArray &size : arg.mid(8).split(','))
                sizes.append(size.toInt());
        } else {
            rest.push_back(argv[i]);
        }
    }
    int restCount = int(rest.size());
    QApplication app(restCount, rest.data());
    Clock::set(QDateTime(QDate(2026, 3, 11), QTime(10, 0)));
    Theme::registerFonts();
    Theme::applyToApplication();
    PaintWatch watch;
    paintWatch = &watch;
    app.installEventFilter(&watch);
    for (int size : sizes) {
        benchmark::RegisterBenchmark("WindowList", WindowList)
            ->Arg(size)
            ->Iterations(rounds + (warmUp ? 1 : 0))
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&restCount, rest.data());
    if (benchmark::ReportUnrecognizedArguments(restCount, rest.data()))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    printTable("CPU until settled (process CPU time, transitions included)", &Timing::cpu);
    printTable("First frame (wall time to the first paint after the step)", &Timing::firstFrame);
    bool fair = true;
    for (const auto &[openCount, f] : figures) {
        std::printf("\n%d open: '%c' typed lists %lld rows in ours, %lld in the plain table%s\n", openCount, typed,
                    (long long)f.oursHits, (long long)f.plainHits,
                    f.oursHits == f.plainHits ? "" : "  (DIFFERENT: the peer does not list the same rows)");
        if (f.cutOff)
            std::printf("%d open: a step kept painting past %d s and was cut off there\n", openCount,
                        settleCapMs / 1000);
        fair = fair && f.oursHits == f.plainHits;
    }
    return fair ? 0 : 1;
}
