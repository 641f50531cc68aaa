// The database client holding the app's open-tasks query (four equality
// filters) over 10,000 tasks shaped as the app writes them, against peers
// measured in the same run on one emulator started here:
//  - churn: one task changed a second (by a Node writer) while this client
//    and the official Node client both listen to the same query; the CPU
//    time each process spends over the run. The emulator answers each
//    change with a reset that sends all 10,000 documents again, so this is
//    mostly what a re-sent, unchanged result costs.
//  - one reset: one task changed while nothing else happens, and the CPU
//    time each process spends from just before the change is written (by
//    the Node writer) until its listener has the changed task. Ours counts
//    the whole path of the emulator's reset of 10,000 documents: gRPC
//    receiving and parsing, the cache written and committed, the view and
//    the delivery. Both listen at once and take the same reset; the median
//    over rounds, after a warm-up.
//  - memory: the resident size of each process while it holds the listener.
//  - start from the cache: Database to first snapshot with the service
//    away, against a bare SQLite read of the same rows from the same file
//    (by two queries, each its own peer), alternated (ours first, then the
//    peers first), after a warm-up.
//   bench_docdb_churn [CHURN_SECONDS=120] [START_ROUNDS=10] [RESET_ROUNDS=10]
#include "DocDbBenchPeer.h"

#include <AppConfig.h>
#include <DocDb.h>
#include <local/Persistence.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <sqlite3.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int kTasks = 10000;

// CPU time of this process, all threads, in milliseconds.
double cpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto ms = [](const timeval &t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// Resident size of this process in MB.
double rssMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024;
    return 0;
}

void useDatabase(const QString &host, const QString &folder)
{
    AppConfig config = AppConfig::current();
    config.firestoreEmulatorHost = host;
    AppConfig::set(config);
    docdb::Settings settings;
    settings.dataFolder = folder;
    docdb::Settings::set(settings);
    docdb::Database::resetInstance();
}

// The app's open-tasks query: four equality filters.
docdb::Query openTasks()
{
    return docdb::Database::instance()
        .collection("tasks")
        .value()
        .whereEqualTo("ownerId", "U")
        .whereEqualTo("year", 2026)
        .whereEqualTo("quarter", 4)
        .whereEqualTo("done", false);
}

// Runs the event loop until done() or ms pass, looking every 2 ms; it sleeps
// in between, so the CPU it counts is the client's, not a busy wait's.
bool waitFor(const std::function<bool()> &done, int ms)
{
    QElapsedTimer clock;
    clock.start();
    QEventLoop loop;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        if (done() || clock.elapsed() >= ms)
            loop.quit();
    });
    tick.start(2);
    if (!done())
        loop.exec();
    return done();
}

// Runs the event loop for ms, or until the process ends when one is given,
// without looking in between: the CPU counted over a wait is the client's.
void runFor(int ms, QProcess *until = nullptr)
{
    if (until && until->state() == QProcess::NotRunning)
        return;
    QEventLoop loop;
    if (until)
        QObject::connect(until, &QProcess::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Milliseconds from a new Database to its first snapshot of every task
// from the cache, or -1.
double startFromCache(const QString &folder)
{
    QElapsedTimer clock;
    clock.start();
    useDatabase(QStringLiteral("127.0.0.1:9"), folder); // nothing answers there
    double took = -1;
    docdb::ListenerRegistration registration = openTasks().addSnapshotListener(
        nullptr, [&](const docdb::Result<docdb::QuerySnapshot> &result) {
            if (took < 0 && result.ok() && result.value().fromCache && result.value().documents.size() == kTasks)
                took = clock.nsecsElapsed() / 1e6;
        });
    waitFor([&] { return took >= 0; }, 60000);
    registration.remove();
    docdb::Database::resetInstance();
    return took;
}

// The bare read's ways to the same rows: the target's list joined to the
// documents, and every document looked up in the target (the way this
// client reads a target that holds most of the cache). Each is a peer.
const char *const kBareQueries[] = {
    "SELECT d.path, d.contents FROM target_documents t JOIN remote_documents d ON d.path = t.path WHERE d.present = 1",
    "SELECT d.path, d.contents FROM remote_documents d CROSS JOIN target_documents t ON t.path = d.path WHERE d.present = 1",
};

// Milliseconds a bare SQLite program takes to open the file and read the
// same rows, each document's path and contents, or -1.
double bareRead(const QString &file, const char *query)
{
    QElapsedTimer clock;
    clock.start();
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return -1;
    }
    sqlite3_stmt *rows = nullptr;
    sqlite3_prepare_v2(db, query, -1, &rows, nullptr);
    int count = 0;
    qint64 bytes = 0;
    while (rows && sqlite3_step(rows) == SQLITE_ROW) {
        bytes += sqlite3_column_bytes(rows, 0) + sqlite3_column_bytes(rows, 1);
        QByteArray contents(static_cast<const char *>(sqlite3_column_blob(rows, 1)), sqlite3_column_bytes(rows, 1));
        ++count;
    }
    sqlite3_finalize(rows);
    sqlite3_close(db);
    return count == kTasks && bytes > 0 ? clock.nsecsElapsed() / 1e6 : -1;
}

// Waits (running the event loop) for a line from the process.
QByteArray readLine(QProcess *process, int ms)
{
    waitFor([&] { return process->canReadLine() || process->state() == QProcess::NotRunning; }, ms);
    return process->readLine().trimmed();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int churnSeconds = argc > 1 ? atoi(argv[1]) : 120;
    const int startRounds = argc > 2 ? atoi(argv[2]) : 10;
    const int resetRounds = argc > 3 ? atoi(argv[3]) : 10;
    QTemporaryDir state;
    const QString address = startEmulator(state);
    if (address.isEmpty())
        return 1;
    AppConfig config = AppConfig::current();
    config.projectId = QStringLiteral("demo-churn-bench");
    AppConfig::set(config);
    OwnerToken token;
    docdb::registerTokenProvider(QStringLiteral("bench"), &token);
    int failed = 0;
    const auto fail = [&](const char *what) {
        std::fprintf(stderr, "%s\n", what);
        ++failed;
    };

    std::unique_ptr<QProcess> seed(node(address, "seed.mjs", {config.projectId, "tasks", QString::number(kTasks)}, nullptr));
    if (!seed->waitForFinished(300000) || seed->exitCode() != 0) {
        stopEmulator(state);
        std::fprintf(stderr, "seeding the emulator failed\n");
        return 1;
    }

    QTemporaryDir folder;
    useDatabase(address, folder.path());
    int snapshots = 0;
    bool full = false;
    QString watched; // a text whose arrival ends seen's loop
    QEventLoop seen;
    docdb::ListenerRegistration registration = openTasks().addSnapshotListener(
        nullptr, [&](const docdb::Result<docdb::QuerySnapshot> &result) {
            if (!result.ok())
                return;
            ++snapshots;
            full = full || (!result.value().fromCache && result.value().documents.size() == kTasks);
            if (!watched.isEmpty())
                for (const docdb::DocumentChange &change : result.value().changes)
                    if (change.document.data.value("text").toString() == watched) {
                        watched.clear();
                        seen.quit();
                    }
        });
    std::unique_ptr<QProcess> peer(node(address, "churn-listener.mjs", {config.projectId, "tasks", QString::number(kTasks)}, nullptr));
    if (!waitFor([&] { return full; }, 120000))
        fail("this client's first view did not come");
    if (readLine(peer.get(), 120000) != "listening")
        fail("the Node listener did not start");
    const double oursRss = rssMb();

    // One reset at a time: both processes idle before the change is written.
    std::unique_ptr<QProcess> prober(node(address, "churn-writer.mjs", {config.projectId, "tasks", "lines"}, nullptr));
    QList<double> oursReset, oursResetMain, peerReset;
    const int warmUp = std::max(1, resetRounds / 5);
    QTimer giveUp;
    giveUp.setSingleShot(true);
    QObject::connect(&giveUp, &QTimer::timeout, &seen, &QEventLoop::quit);
    for (int round = 0; round < warmUp + resetRounds && !failed; ++round) {
        const QString text = QStringLiteral("Reset probe %1").arg(round);
        peer->write("watch " + text.toUtf8() + "\n");
        if (readLine(peer.get(), 30000) != "watching") {
            fail("the Node listener did not take the watch");
            break;
        }
        runFor(300); // both settle
        watched = text;
        // The main thread's share is what the member's window waits for.
        const double before = cpuMs(), mainBefore = threadCpuMs();
        prober->write(QStringLiteral("task%1 %2\n").arg(round * 37 % kTasks, 5, 10, QLatin1Char('0')).arg(text).toUtf8());
        giveUp.start(60000);
        if (!watched.isEmpty())
            seen.exec();
        const double took = cpuMs() - before, tookMain = threadCpuMs() - mainBefore;
        giveUp.stop();
        const QByteArray peerSeen = readLine(peer.get(), 60000);
        if (!watched.isEmpty() || !peerSeen.startsWith("seen ") || readLine(prober.get(), 30000) != "done") {
            fail("a probe's change did not reach both listeners");
            break;
        }
        if (round >= warmUp) {
            oursReset << took;
            oursResetMain << tookMain;
            peerReset << peerSeen.mid(5).toDouble() / 1e3;
        }
    }
    prober->closeWriteChannel();
    prober->waitForFinished(10000);

    // Churn: both listen while the writer changes one task a second.
    peer->write("mark\n");
    const int snapshotsBefore = snapshots;
    const double cpuBefore = cpuMs();
    std::unique_ptr<QProcess> writer(node(address, "churn-writer.mjs", {config.projectId, "tasks", QString::number(churnSeconds)}, nullptr));
    runFor((churnSeconds + 120) * 1000, writer.get());
    runFor(3000); // the last change's deliveries
    const double oursCpu = cpuMs() - cpuBefore;
    const int oursSnapshots = snapshots - snapshotsBefore;
    peer->write("report\n");
    const QJsonObject report = QJsonDocument::fromJson(readLine(peer.get(), 30000)).object();
    const double peerCpu = report.value("cpuMicros").toDouble() / 1e3;
    const double peerRss = report.value("rssBytes").toDouble() / (1024 * 1024);
    if (writer->exitCode() != 0 || peerCpu <= 0)
        fail("the writer or the Node listener failed");
    registration.remove();
    docdb::Database::resetInstance();

    // Start from the cache the run left, ours and the bare read alternated.
    const QString file = docdb::local::Persistence::filePath(folder.path(), config.projectId, {});
    QList<double> ours, bareJoin, bareScan;
    const auto bareRound = [&] {
        bareJoin.append(bareRead(file, kBareQueries[0]));
        bareScan.append(bareRead(file, kBareQueries[1]));
    };
    startFromCache(folder.path());
    bareRead(file, kBareQueries[0]);
    bareRead(file, kBareQueries[1]);
    for (int round = 0; round < startRounds; ++round) {
        if (round % 2 == 0) {
            ours.append(startFromCache(folder.path()));
            bareRound();
        } else {
            bareRound();
            ours.append(startFromCache(folder.path()));
        }
    }
    if (std::count(ours.begin(), ours.end(), -1) || std::count(bareJoin.begin(), bareJoin.end(), -1)
        || std::count(bareScan.begin(), bareScan.end(), -1))
        fail("a start from the cache or a bare read did not find every task");

    docdb::registerTokenProvider({}, nullptr);
    peer->waitForFinished(5000);
    stopEmulator(state);

    std::printf("one change answered by a reset of %d documents, CPU until the listener has it, median of %d rounds\n",
                kTasks, int(oursReset.size()));
    std::printf("  ours: %.1f ms, Node client: %.1f ms, ours / Node client: %.2f\n", median(oursReset), median(peerReset),
                median(peerReset) > 0 ? median(oursReset) / median(peerReset) : 0.0);
    std::printf("  of ours, on the main thread: %.1f ms\n", median(oursResetMain));
    std::printf("churn: one changed task a second for %d s, %d tasks listened to\n", churnSeconds, kTasks);
    std::printf("  CPU ours: %.0f ms (%d snapshots), Node client: %.0f ms (%d snapshots)\n", oursCpu, oursSnapshots, peerCpu,
                report.value("snapshots").toInt());
    std::printf("  CPU per change ours: %.1f ms, Node client: %.1f ms\n", oursCpu / churnSeconds, peerCpu / churnSeconds);
    std::printf("  ours / Node client: %.2f\n", peerCpu > 0 ? oursCpu / peerCpu : 0.0);
    std::printf("resident memory holding the listener: ours %.0f MB, Node client %.0f MB, ours / Node client: %.2f\n", oursRss,
                peerRss, peerRss > 0 ? oursRss / peerRss : 0.0);
    std::printf("start from %d cached tasks, median of %d alternated rounds\n", kTasks, startRounds);
    std::printf("  ours: %.1f ms\n", median(ours));
    const auto bareLine = [&](const char *name, const QList<double> &bare) {
        std::printf("  bare SQLite read %s: %.1f ms, ours / bare: %.2f\n", name, median(bare),
                    median(bare) > 0 ? median(ours) / median(bare) : 0.0);
    };
    bareLine("by the target's list", bareJoin);
    bareLine("by every document", bareScan);
    return failed ? 1 : 0;
}
