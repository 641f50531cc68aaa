// The offline store's costs and gains, on one emulator started here:
// the first snapshot of a 10,000-task query from the cache against the same
// from the emulator, and what one local write costs with the store (in the
// file before the call returns) against without it.
#include "DocDbBenchPeer.h"

#include <AppConfig.h>
#include <DocDb.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int kTasks = 10000;

void useDatabase(const QString &host, const QString &folder, bool persistence)
{
    AppConfig config = AppConfig::current();
    config.firestoreEmulatorHost = host;
    AppConfig::set(config);
    docdb::Settings settings;
    settings.dataFolder = folder;
    settings.persistenceEnabled = persistence;
    docdb::Settings::set(settings);
    docdb::Database::resetInstance();
}

// Milliseconds from listening to the first snapshot holding every task
// (fromCache as asked), or -1.
double firstSnapshot(bool fromCache)
{
    QElapsedTimer clock;
    clock.start();
    double took = -1;
    docdb::ListenerRegistration registration = docdb::Database::instance().collection("tasks").value()
        .whereEqualTo("done", false)
        .orderBy("createdAt")
        .addSnapshotListener(nullptr, [&](const docdb::Result<docdb::QuerySnapshot> &result) {
            if (took < 0 && result.ok() && result.value().fromCache == fromCache && result.value().documents.size() == kTasks)
                took = clock.nsecsElapsed() / 1e6;
        });
    while (took < 0 && clock.elapsed() < 120000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    registration.remove();
    return took;
}

// Microseconds one set() takes to return, the median of n.
double writeCost(int n)
{
    docdb::CollectionReference writes = docdb::Database::instance().collection("writes").value();
    QList<double> costs;
    for (int i = 0; i < n; ++i) {
        docdb::DocumentReference document = writes.document(QStringLiteral("w%1").arg(i)).value();
        QElapsedTimer clock;
        clock.start();
        QCoro::Task<docdb::Status> write = document.set({{"text", "a quick add"}, {"i", i}, {"at", docdb::ServerTimestamp{}}});
        costs.append(clock.nsecsElapsed() / 1e3);
        QCoreApplication::processEvents();
    }
    return median(costs);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir state;
    const QString address = startEmulator(state);
    if (address.isEmpty())
        return 1;
    AppConfig config = AppConfig::current();
    config.projectId = QStringLiteral("demo-offline-bench");
    AppConfig::set(config);
    OwnerToken token;
    docdb::registerTokenProvider(QStringLiteral("bench"), &token);

    QProcess node;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("NODE_PATH", QStringLiteral(MIRVON_PEER_MODULES));
    env.insert("FIRESTORE_EMULATOR_HOST", address);
    env.insert("METADATA_SERVER_DETECTION", "none");
    env.insert("CI", "true");
    node.setProcessEnvironment(env);
    node.setProcessChannelMode(QProcess::ForwardedChannels);
    node.start("node", {QStringLiteral(MIRVON_BENCH_NODE "/seed.mjs"), config.projectId, "tasks", QString::number(kTasks)});
    if (!node.waitForFinished(300000) || node.exitCode() != 0) {
        std::fprintf(stderr, "seeding the emulator failed\n");
        stopEmulator(state);
        return 1;
    }

    const int rounds = argc > 1 ? atoi(argv[1]) : 3;
    QList<double> fromEmulator, fromCache;
    QTemporaryDir cacheFolder;
    for (int round = 0; round < rounds; ++round) {
        // An empty store each time: the emulator answers.
        QTemporaryDir empty;
        useDatabase(address, empty.path(), true);
        fromEmulator.append(firstSnapshot(false));
        // The app started again on a store that holds the query.
        useDatabase(address, cacheFolder.path(), true);
        if (round == 0)
            firstSnapshot(false);
        useDatabase(address, cacheFolder.path(), true);
        fromCache.append(firstSnapshot(true));
    }

    // Writes while the service is away (nothing listens on port 9 of
    // loopback), so only the call itself is measured.
    QTemporaryDir writeFolder;
    useDatabase(QStringLiteral("127.0.0.1:9"), writeFolder.path(), true);
    const double withStore = writeCost(200);
    useDatabase(QStringLiteral("127.0.0.1:9"), writeFolder.path(), false);
    const double withoutStore = writeCost(200);
    docdb::Database::resetInstance();
    docdb::registerTokenProvider({}, nullptr);
    stopEmulator(state);

    const double emulator = median(fromEmulator), cache = median(fromCache);
    std::printf("first snapshot of %d tasks, median of %d\n", kTasks, rounds);
    std::printf("  from the emulator: %.1f ms\n", emulator);
    std::printf("  from the cache:    %.1f ms\n", cache);
    std::printf("  emulator / cache:  %.1f\n", cache > 0 ? emulator / cache : 0.0);
    std::printf("one local write until the call returns, median of 200\n");
    std::printf("  with the store:    %.1f us\n", withStore);
    std::printf("  without it:        %.1f us\n", withoutStore);
    std::printf("  with / without:    %.1f\n", withoutStore > 0 ? withStore / withoutStore : 0.0);
    return emulator > 0 && cache > 0 ? 0 : 1;
}
