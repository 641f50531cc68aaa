// The service goes away during a listen and comes back at the same address with
// the data it had: the listener resumes without announcing a document again,
// and a write made meanwhile is shown at once and lands once.
#include "EmulatorDatabase.h"
#include "Relay.h"
#include "TextPrinting.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace docdb;

namespace {

// The project the emulator is started for.
constexpr char kProject[] = "demo-mirvon";

// A database emulator of this test's own, so it can be stopped and started.
// It answers wrongly in its first moments (a listen then misses writes or
// stops answering), so a restarted emulator is led to only once it serves.
class OwnEmulator
{
public:
    bool start() { return run({}); }
    // With the data of the last export; true once that data is served.
    bool restart() { return run(m_export) && serves("fault/before"); }
    void stop() { QProcess::execute(scriptPath(), {"stop", m_state.path()}); }
    ~OwnEmulator() { stop(); }

    // Saves the data the way the emulator's own export does.
    bool exportData()
    {
        QDir(m_state.path()).mkpath("export"); // the emulator writes only into a folder that exists
        QNetworkAccessManager network;
        QNetworkRequest request(QUrl(QStringLiteral("http://%1/emulator/v1/projects/%2:export").arg(m_address, kProject)));
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        const QJsonObject body{{"database", QStringLiteral("projects/%1/databases/(default)").arg(kProject)},
                               {"export_directory", m_state.filePath("export")},
                               {"export_name", "snapshot"}};
        QNetworkReply *reply = network.post(request, QJsonDocument(body).toJson());
        if (!QTest::qWaitFor([reply] { return reply->isFinished(); }, 20000) || reply->error() != QNetworkReply::NoError) {
            ADD_FAILURE() << "the emulator did not export: " << reply->errorString().toStdString() << " "
                          << reply->readAll().toStdString();
            return false;
        }
        m_export = m_state.filePath("export/snapshot/snapshot.overall_export_metadata");
        return QFile::exists(m_export);
    }
    quint16 port() const { return m_address.section(':', -1).toUShort(); }

private:
    bool serves(const QString &document)
    {
        QNetworkAccessManager network;
        const QUrl url(QStringLiteral("http://%1/v1/projects/%2/databases/(default)/documents/%3").arg(m_address, kProject, document));
        const bool served = QTest::qWaitFor([&] {
            std::unique_ptr<QNetworkReply> reply(network.get(QNetworkRequest(url)));
            return QTest::qWaitFor([&] { return reply->isFinished(); }, 5000) && reply->error() == QNetworkReply::NoError;
        }, 30000);
        if (!served)
            ADD_FAILURE() << "the restarted emulator does not serve " << document.toStdString();
        return served;
    }
    bool run(const QString &import)
    {
        QProcess script;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (!import.isEmpty())
            env.insert("MIRVON_PEER_IMPORT", import);
        script.setProcessEnvironment(env);
        script.setProcessChannelMode(QProcess::MergedChannels);
        script.start(scriptPath(), {"start", m_state.path()});
        // The event loop keeps turning: listeners and retries go on meanwhile.
        while (!script.waitForFinished(20))
            QCoreApplication::processEvents();
        if (script.exitCode() != 0) {
            ADD_FAILURE() << "the emulator did not start: " << script.readAll().toStdString();
            return false;
        }
        QFile file(m_state.filePath("address"));
        file.open(QIODevice::ReadOnly);
        m_address = QString::fromUtf8(file.readAll()).trimmed();
        return !m_address.isEmpty();
    }
    static QString scriptPath() { return QStringLiteral(MIRVON_PEER_SCRIPTS "/firestore-emulator.sh"); }
    QTemporaryDir m_state;
    QString m_address;
    QString m_export;
};

} // namespace

TEST(DocDbReconnect, ListenerResumesAndAWriteMadeWhileDownLandsOnce)
{
    OwnEmulator emulator;
    ASSERT_TRUE(emulator.start());
    Relay relay;
    ASSERT_TRUE(relay.listen());
    relay.leadTo(emulator.port());
    AppConfig config = AppConfig::current();
    config.projectId = kProject;
    config.firestoreEmulatorHost = relay.address();
    AppConfig::set(config);
    Database::resetInstance();
    FixedTokenProvider provider("owner");
    registerTokenProvider("test", &provider);
    Database &db = Database::instance();
    CollectionReference fault = db.collection("fault").value();

    TrackedWrite first;
    track(fault.document("before").value().set({{"n", 1}}), &first);
    ASSERT_TRUE(QTest::qWaitFor([&] { return first.finished; }, 30000)) << "the emulator took no write";
    ASSERT_FALSE(first.status) << first.status->description.toStdString();
    QList<QuerySnapshot> snapshots;
    QList<Error> errors;
    ListenerRegistration registration = fault.addSnapshotListener(nullptr, [&](const Result<QuerySnapshot> &r) {
        if (r.ok())
            snapshots.append(r.value());
        else
            errors.append(r.error());
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !snapshots.isEmpty() && hasDoc(snapshots.last(), "before", false); }, 20000));

    ASSERT_TRUE(emulator.exportData());
    relay.cut();
    emulator.stop();
    TrackedWrite write;
    track(fault.document("during").value().set({{"n", 2}}), &write);
    // Shown at once, pending, while the service is away.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !snapshots.isEmpty() && hasDoc(snapshots.last(), "during", true); }, 20000));
    QTest::qWait(1500); // a few failed attempts while it is down
    EXPECT_FALSE(write.finished) << (write.status ? write.status->description.toStdString() : "");

    ASSERT_TRUE(emulator.restart());
    relay.leadTo(emulator.port());
    ASSERT_TRUE(QTest::qWaitFor([&] { return write.finished; }, 90000)) << "the waiting write was not sent";
    EXPECT_FALSE(write.status) << write.status->description.toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !snapshots.isEmpty() && hasDoc(snapshots.last(), "during", false); }, 90000))
        << "the listener did not resume";
    EXPECT_TRUE(errors.isEmpty());

    // Nothing was lost and the write landed once; the listener announced each
    // document once, across the restart and the resume.
    Result<QuerySnapshot> stored = QCoro::waitFor(fault.get());
    ASSERT_TRUE(stored.ok());
    EXPECT_EQ(ids(stored.value()), QStringList({"before", "during"}));
    QStringList announced;
    for (const QuerySnapshot &snapshot : snapshots)
        for (const DocumentChange &change : snapshot.changes)
            announced << QStringLiteral("%1 %2").arg(change.type == DocumentChange::Type::Added      ? "added"
                                                     : change.type == DocumentChange::Type::Removed ? "removed"
                                                                                                    : "modified",
                                                     change.document.id);
    EXPECT_EQ(announced, QStringList({"added before", "added during"}));
    registration.remove();
    registerTokenProvider({}, nullptr);
    Database::resetInstance();
}
