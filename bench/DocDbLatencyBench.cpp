// Node-client write -> listener callback: our listener against the Node
// client's own, on one emulator started here, printed side by side.
#include <AppConfig.h>
#include <Clock.h>
#include <DocDb.h>

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {
class OwnerToken : public docdb::TokenProvider
{
public:
    QString currentUserId() const override { return {}; }
    void getToken(bool, Callback done) override { done(Token{QStringLiteral("owner"), {}}, std::nullopt); }
};

QString stats(QList<qint64> values)
{
    if (values.isEmpty())
        return QStringLiteral("no samples");
    std::sort(values.begin(), values.end());
    auto at = [&](double q) { return values[qMin<qsizetype>(values.size() - 1, qsizetype(q * values.size()))]; };
    return QStringLiteral("n=%1 median=%2 ms p90=%3 ms max=%4 ms").arg(values.size()).arg(at(0.5)).arg(at(0.9)).arg(values.last());
}
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? atoi(argv[1]) : 50;
    QTemporaryDir state;
    const QString script = QStringLiteral(MIRVON_PEER_SCRIPTS "/firestore-emulator.sh");
    if (QProcess::execute(script, {"start", state.path()}) != 0) {
        std::fprintf(stderr, "the database emulator did not start\n");
        return 1;
    }
    QFile addressFile(state.filePath("address"));
    addressFile.open(QIODevice::ReadOnly);
    const QString address = QString::fromUtf8(addressFile.readAll()).trimmed();

    AppConfig config = AppConfig::current();
    config.projectId = QStringLiteral("demo-latency");
    config.firestoreEmulatorHost = address;
    AppConfig::set(config);
    OwnerToken token;
    docdb::registerTokenProvider(QStringLiteral("bench"), &token);

    QMap<qint64, qint64> ours; // i -> latency
    docdb::ListenerRegistration registration = docdb::Database::instance().collection("latency").value()
        .addSnapshotListener(nullptr, [&](const docdb::Result<docdb::QuerySnapshot> &result) {
            const qint64 now = Clock::nowMillis();
            if (!result.ok())
                return;
            for (const docdb::DocumentChange &change : result.value().changes)
                if (change.type == docdb::DocumentChange::Type::Added)
                    ours.insert(change.document.data.value("i").toInteger(),
                                now - change.document.data.value("sentAt").toInteger());
        });

    QProcess node;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("NODE_PATH", QStringLiteral(MIRVON_PEER_MODULES));
    env.insert("FIRESTORE_EMULATOR_HOST", address);
    env.insert("METADATA_SERVER_DETECTION", "none");
    env.insert("CI", "true");
    node.setProcessEnvironment(env);
    node.start("node", {QStringLiteral(MIRVON_BENCH_NODE "/latency.mjs"), config.projectId, "latency", QString::number(count)});
    node.waitForStarted();
    while (!node.waitForFinished(5))
        app.processEvents();
    app.processEvents();
    const QJsonArray theirs = QJsonDocument::fromJson(node.readAllStandardOutput()).array();
    QList<qint64> nodeLatencies;
    for (const QJsonValue &value : theirs)
        nodeLatencies.append(value.toInteger());
    registration.remove();
    QProcess::execute(script, {"stop", state.path()});

    std::printf("write -> listener callback, %d writes by the Node client\n", count);
    std::printf("  our listener:         %s\n", qPrintable(stats(ours.values())));
    std::printf("  Node client listener: %s\n", qPrintable(stats(nodeLatencies)));
    return nodeLatencies.size() == count && ours.size() == count ? 0 : 1;
}
