// An agent message that proposes 5,000 tasks arrives in the open main
// window, is shown, and leaves again, against a message of 20 proposals in
// the same run, alternated (A/B, B/A) after a warm-up. What counts is the
// longest time the main thread spent on one event (the store's delivery,
// a layout, a paint, a slice of text layout, an animation step): the window
// answers nothing meanwhile. Prints the longest block of each phase, its
// median over the rounds, and 5,000 ÷ 20. Also a message whose title is
// 300,000 characters (its card's height, and the longest block) and one
// whose body is 200,000 characters (the longest block).
// Runs on the platform of QT_QPA_PLATFORM (offscreen unless set). With
// MIRVON_BENCH_SHOTS set to a folder, the window and the card are saved
// there once each message is shown.
//   bench_agent_message
#include "AgentMessageCard.h"
#include "AgentMessageList.h"
#include "Clock.h"
#include "LongText.h"
#include "MainWindowView.h"
#include "OKRStore.h"
#include "ShellFixture.h"
#include "SmallButton.h"
#include "StoreFixtures.h"
#include "Theme.h"
#include "WindowFixtures.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int rounds = 2;
constexpr int warmUp = 1;
// Long enough for the transitions and the text slices of a phase to end.
constexpr int settleMs = 1500;
// How long the window may take to make every row.
constexpr int takeInLimitMs = 30000;

// Times each event the main thread delivers from the event loop; events sent
// while another is being delivered count in the outer one.
class TimedApplication : public QApplication
{
public:
    using QApplication::QApplication;
    bool notify(QObject *receiver, QEvent *event) override
    {
        if (m_depth++ > 0) {
            const bool handled = QApplication::notify(receiver, event);
            --m_depth;
            return handled;
        }
        QElapsedTimer clock;
        clock.start();
        const QEvent::Type type = event->type();
        const char *receiverClass = receiver->metaObject()->className();
        const bool handled = QApplication::notify(receiver, event);
        const double ms = clock.nsecsElapsed() / 1e6;
        if (ms > longest) {
            longest = ms;
            longestWhat = QStringLiteral("%1 to a %2").arg(int(type)).arg(QString::fromLatin1(receiverClass));
        }
        --m_depth;
        return handled;
    }
    double longest = 0;
    QString longestWhat; // the event type and its receiver's class

private:
    int m_depth = 0;
};

TimedApplication *app() { return static_cast<TimedApplication *>(QCoreApplication::instance()); }

docdb::Map messageWith(int proposals, const QString &title,
                       const QString &body = QStringLiteral("Found while reading last night's notes."))
{
    docdb::Array tasks;
    for (int i = 0; i < proposals; ++i)
        tasks.append(docdb::Map{{QStringLiteral("id"), QStringLiteral("p%1").arg(i)},
                                {QStringLiteral("text"), QStringLiteral("Follow up on item %1 of the sweep").arg(i)},
                                {QStringLiteral("tags"), docdb::Array{QStringLiteral("ops")}}});
    return {{QStringLiteral("from"), QStringLiteral("brain")},
            {QStringLiteral("kind"), QStringLiteral("update")},
            {QStringLiteral("status"), QStringLiteral("open")},
            {QStringLiteral("toUserId"), QStringLiteral("u1")},
            {QStringLiteral("title"), title},
            {QStringLiteral("body"), body},
            {QStringLiteral("createdAt"), docdb::Timestamp{Clock::nowMillis() / 1000 - 600, 0}},
            {QStringLiteral("tasks"), tasks}};
}

qint64 lastTakeInMs = 0;

// The longest event while the store publishes what `change` gives and the
// window takes it in.
double longestBlock(const std::function<void()> &change, const std::function<bool()> &taken = [] { return true; })
{
    QCoreApplication::processEvents();
    app()->longest = 0;
    // Delivered from the event loop, as a listener's snapshot is.
    QTimer::singleShot(0, change);
    QElapsedTimer clock;
    clock.start();
    // Until the window has taken it all in, then a while more.
    while (!taken() && clock.elapsed() < takeInLimitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const qint64 takenAt = clock.elapsed();
    while (clock.elapsed() < takenAt + settleMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    if (!taken())
        std::printf("  the window had not taken the change in after %d s\n", takeInLimitMs / 1000);
    if (qEnvironmentVariableIsSet("MIRVON_BENCH_VERBOSE"))
        std::printf("  taken in after %lld ms\n", takenAt);
    lastTakeInMs = takenAt;
    if (qEnvironmentVariableIsSet("MIRVON_BENCH_VERBOSE"))
        std::printf("  longest: event %s\n", qPrintable(app()->longestWhat));
    return app()->longest;
}

struct Phases
{
    double arrive = 0;
    double turn = 0; // to the next page of proposals
    double leave = 0;
    qint64 takeInMs = 0; // until every row was made
    qsizetype rowsMade = 0;
};

// A window with a few tasks; the message comes and goes.
Phases arriveAndLeave(const docdb::Map &message, int *cardHeight = nullptr)
{
    Shell shell;
    OKRStore okrs;
    const auto today = std::optional<QString>(Clock::now().date().toString(Qt::ISODate));
    feed(shell.tasks, openTasks({{.id = QStringLiteral("t0"), .text = QStringLiteral("Call Dana"), .due = today},
                                 {.id = QStringLiteral("t1"), .text = QStringLiteral("Read the planning doc")}}));
    AppEnvironment env = shell.environment();
    env.okrs = &okrs;
    MainWindowView window(env);
    window.resize(960, 820);
    window.show();
    longestBlock([] {});
    Phases phases;
    const qsizetype proposals = message.value(QStringLiteral("tasks")).toArray().size();
    // The card shows a page of them.
    const qsizetype shown = qMin<qsizetype>(proposals, AgentMessageCard::kPageRows);
    const auto shownWhole = [&] {
        const QList<AgentMessageList *> lists = window.findChildren<AgentMessageList *>();
        const qsizetype made = lists.isEmpty() || lists.first()->cards().isEmpty()
                                   ? -1
                                   : lists.first()->cards().first()->proposalRows().size();
        static QElapsedTimer every;
        if (qEnvironmentVariableIsSet("MIRVON_BENCH_VERBOSE") && (!every.isValid() || every.elapsed() > 2000)) {
            every.start();
            std::printf("  rows made: %lld of %lld\n", qlonglong(made), qlonglong(shown));
        }
        return made == shown;
    };
    phases.arrive = longestBlock(
        [&] { shell.inbox.applySnapshot(StoreFixtures::snapshot({StoreFixtures::doc(QStringLiteral("m1"), message)})); },
        shownWhole);
    phases.takeInMs = lastTakeInMs;
    {
        const QList<AgentMessageList *> lists = window.findChildren<AgentMessageList *>();
        phases.rowsMade = lists.isEmpty() || lists.first()->cards().isEmpty()
                              ? 0
                              : lists.first()->cards().first()->proposalRows().size();
    }
    if (const QString shots = qEnvironmentVariable("MIRVON_BENCH_SHOTS"); !shots.isEmpty()) {
        window.grab().save(QStringLiteral("%1/window-%2.png").arg(shots).arg(proposals));
        const QList<AgentMessageCard *> cards = window.findChildren<AgentMessageCard *>();
        if (!cards.isEmpty())
            cards.first()->grab().save(QStringLiteral("%1/card-%2.png").arg(shots).arg(proposals));
    }
    if (proposals > shown) {
        const QList<AgentMessageList *> lists = window.findChildren<AgentMessageList *>();
        AgentMessageCard *card = lists.isEmpty() || lists.first()->cards().isEmpty() ? nullptr : lists.first()->cards().first();
        if (card)
            phases.turn = longestBlock([card] { card->nextButton()->click(); },
                                       [card] { return card->page() == 1; });
    }
    if (cardHeight) {
        const QList<AgentMessageList *> lists = window.findChildren<AgentMessageList *>();
        *cardHeight = lists.isEmpty() || lists.first()->cards().isEmpty() ? -1 : lists.first()->cards().first()->height();
    }
    phases.leave = longestBlock([&] { shell.inbox.applySnapshot(StoreFixtures::snapshot({})); });
    return phases;
}

double median(std::vector<double> values)
{
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    TimedApplication application(argc, argv);
    Theme::registerFonts();
    Theme::applyToApplication();
    Clock::set(QDateTime(QDate(2026, 3, 11), QTime(10, 0)));
    const QString title = QStringLiteral("Two things from last night's sweep");
    const docdb::Map large = messageWith(5000, title);
    const docdb::Map small = messageWith(20, title);
    std::vector<double> largeArrive, largeTurn, largeLeave, smallArrive, smallTurn, smallLeave;
    for (int round = 0; round < warmUp + rounds; ++round) {
        const bool largeFirst = round % 2;
        const Phases a = arriveAndLeave(largeFirst ? large : small);
        const Phases b = arriveAndLeave(largeFirst ? small : large);
        const Phases &l = largeFirst ? a : b, &s = largeFirst ? b : a;
        std::printf("round %d%s: 5,000 arrive %.1f ms (%lld rows made in %lld ms), next page %.1f ms, leave %.1f ms; "
                    "20 arrive %.1f ms, next page %.1f ms, leave %.1f ms\n",
                    round, round < warmUp ? " (warm-up)" : "", l.arrive, qlonglong(l.rowsMade), l.takeInMs, l.turn,
                    l.leave, s.arrive, s.turn, s.leave);
        if (round < warmUp)
            continue;
        largeArrive.push_back(l.arrive);
        largeTurn.push_back(l.turn);
        largeLeave.push_back(l.leave);
        smallArrive.push_back(s.arrive);
        smallTurn.push_back(s.turn);
        smallLeave.push_back(s.leave);
    }
    const double la = median(largeArrive), lt = median(largeTurn), ll = median(largeLeave);
    const double sa = median(smallArrive), st = median(smallTurn), sl = median(smallLeave);
    const double worst = std::max({*std::max_element(largeArrive.begin(), largeArrive.end()),
                                   *std::max_element(largeTurn.begin(), largeTurn.end()),
                                   *std::max_element(largeLeave.begin(), largeLeave.end())});
    std::printf("longest main-thread block, median of %d rounds: arrive 5,000 %.1f ms / 20 %.1f ms = %.2f; "
                "next page 5,000 %.1f ms / 20 %.1f ms = %.2f; leave 5,000 %.1f ms / 20 %.1f ms = %.2f; "
                "worst with 5,000: %.1f ms\n",
                rounds, la, sa, la / sa, lt, st, lt / st, ll, sl, ll / sl, worst);

    int height = 0;
    const Phases titled = arriveAndLeave(messageWith(3, longText(QStringLiteral("Ship the deck friday "), 300000)), &height);
    std::printf("300,000-character title: card %d px tall, longest block arriving %.1f ms, leaving %.1f ms\n", height,
                titled.arrive, titled.leave);
    const Phases bodied =
        arriveAndLeave(messageWith(3, title, longText(QStringLiteral("The sweep found this in the notes "), 200000)));
    std::printf("200,000-character body: longest block arriving %.1f ms, leaving %.1f ms\n", bodied.arrive,
                bodied.leave);
    Clock::reset();
    const double worstText = std::max({titled.arrive, titled.leave, bodied.arrive, bodied.leave});
    return worst > 100 || worstText > 100 ? 1 : 0;
}
