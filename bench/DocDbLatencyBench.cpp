// Another client's write seen by a listener: ours against the official Node
// client's, both listening to one emulator started here while a Node writer
// in a process of its own writes N documents, paced apart. Each document
// carries the wall clock in microseconds just before it was written; each
// listener takes the wall clock when its callback runs (ours on a running
// event loop, as in the app). Prints both and the ratio of medians, ours ÷
// Node (below 1: ours sees writes sooner).
//   bench_docdb_latency [N] [PACE_MS]
#include "DocDbBenchPeer.h"

#include <AppConfig.h>
#include <DocDb.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <functional>
#include <cstdio>

namespace {

qint64 nowMicros()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

struct Stats
{
    qsizetype n = 0;
    double median = 0, p90 = 0, max = 0; // milliseconds
};

Stats statsOf(QList<qint64> micros)
{
    if (micros.isEmpty())
        return {};
    std::sort(micros.begin(), micros.end());
    const auto at = [&](double q) { return micros[qMin<qsizetype>(micros.size() - 1, qsizetype(q * micros.size()))] / 1e3; };
    return {micros.size(), at(0.5), at(0.9), micros.last() / 1e3};
}

// Runs the event loop until done() holds or the time is up.
bool runUntil(const std::function<bool()> &done, int timeoutMs)
{
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    check.start(10);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    if (!done())
        loop.exec();
    return done();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? atoi(argv[1]) : 100;
    const int pace = argc > 2 ? atoi(argv[2]) : 40;
    QTemporaryDir state;
    const QString address = startEmulator(state);
    if (address.isEmpty())
        return 1;

    AppConfig config = AppConfig::current();
    config.projectId = QStringLiteral("demo-latency");
    config.firestoreEmulatorHost = address;
    AppConfig::set(config);
    OwnerToken token;
    docdb::registerTokenProvider(QStringLiteral("bench"), &token);

    // Ours: the wall clock as the callback runs on this event loop.
    QMap<qint64, qint64> ours; // document number -> latency in microseconds
    bool oursListening = false;
    docdb::ListenerRegistration registration =
        docdb::Database::instance().collection("latency").value().addSnapshotListener(
            nullptr, [&](const docdb::Result<docdb::QuerySnapshot> &result) {
                const qint64 now = nowMicros();
                if (!result.ok())
                    return;
                oursListening = true;
                for (const docdb::DocumentChange &change : result.value().changes)
                    if (change.type == docdb::DocumentChange::Type::Added)
                        ours.insert(change.document.data.value("i").toInteger(),
                                    now - change.document.data.value("sentAt").toInteger());
            });

    QObject owner;
    QProcess *listener = node(address, "latency-listener.mjs", {config.projectId, "latency", QString::number(count)}, &owner);
    QByteArray listenerOut;
    QObject::connect(listener, &QProcess::readyReadStandardOutput, [&] { listenerOut += listener->readAllStandardOutput(); });
    const bool bothListening =
        runUntil([&] { return oursListening && listenerOut.contains("listening\n"); }, 30000);
    if (!bothListening) {
        std::fprintf(stderr, "a listener did not start\n");
        stopEmulator(state);
        return 1;
    }
    QProcess *writer = node(address, "latency-writer.mjs",
                            {config.projectId, "latency", QString::number(count), QString::number(pace)}, &owner);
    runUntil([&] {
        return ours.size() >= count && listener->state() == QProcess::NotRunning && writer->state() == QProcess::NotRunning;
    }, 60000 + count * pace * 2);
    listenerOut += listener->readAllStandardOutput();
    registration.remove();
    stopEmulator(state);

    QList<qint64> theirs;
    const QList<QByteArray> lines = listenerOut.split('\n');
    for (const QByteArray &line : lines)
        if (line.startsWith('['))
            for (const QJsonValue &value : QJsonDocument::fromJson(line).array())
                theirs.append(value.toInteger());
    const Stats a = statsOf(ours.values()), b = statsOf(theirs);
    std::printf("write by the Node client (own process) -> listener callback, %d writes %d ms apart\n", count, pace);
    std::printf("  our listener:         n=%lld median=%.2f ms p90=%.2f ms max=%.2f ms\n", qlonglong(a.n), a.median,
                a.p90, a.max);
    std::printf("  Node client listener: n=%lld median=%.2f ms p90=%.2f ms max=%.2f ms\n", qlonglong(b.n), b.median,
                b.p90, b.max);
    if (a.n == count && b.n == count)
        std::printf("  ratio of medians (ours / Node): %.2f\n", a.median / b.median);
    return a.n == count && b.n == count ? 0 : 1;
}
