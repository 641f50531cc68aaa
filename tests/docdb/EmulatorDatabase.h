#pragma once

#include "Peers.h"
#include "SnapshotIds.h"
#include "ValuePrinting.h"

#include <AppConfig.h>
#include <DocDb.h>

#include <QCoro/QCoroTask>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

// A token provider answering a fixed token and counting how it was asked.
class FixedTokenProvider : public docdb::TokenProvider
{
public:
    explicit FixedTokenProvider(QString token, QString userId = {})
        : m_token(std::move(token)), m_userId(std::move(userId)) {}
    QString currentUserId() const override { return m_userId; }
    void getToken(bool forceRefresh, Callback done) override
    {
        ++calls;
        if (forceRefresh)
            ++forcedRefreshes;
        done(Token{m_token, m_userId}, std::nullopt);
    }
    void setToken(QString token) { m_token = std::move(token); }
    // What the auth bridge does on a sign-in or sign-out (empty ids).
    void signIn(QString token, QString userId)
    {
        m_token = std::move(token);
        m_userId = std::move(userId);
        Q_EMIT authStateChanged(m_userId);
    }
    int calls = 0;
    int forcedRefreshes = 0;

private:
    QString m_token;
    QString m_userId;
};

// Whether the snapshot holds the document, with that pending-writes state.
inline bool hasDoc(const docdb::QuerySnapshot &snapshot, const QString &id, bool pending)
{
    for (const docdb::DocumentSnapshot &doc : snapshot.documents)
        if (doc.id == id)
            return doc.hasPendingWrites == pending;
    return false;
}

// A write started now whose end is noted, so a test can see what the
// listener got before the commit returned.
struct TrackedWrite
{
    bool finished = false;
    docdb::Status status;
};
inline QCoro::Task<> track(QCoro::Task<docdb::Status> write, TrackedWrite *into)
{
    into->status = co_await write;
    into->finished = true;
}
// The same, for a wait that may give up before the write ends.
inline QCoro::Task<> track(QCoro::Task<docdb::Status> write, std::shared_ptr<TrackedWrite> into)
{
    into->status = co_await write;
    into->finished = true;
}

// Points Database::instance() at a fresh project of the emulator peer, so
// every test sees an empty database, and signs calls as the rules-free owner.
class EmulatorDatabase : public ::testing::Test
{
protected:
    void SetUp() override { useEmulator(QStringLiteral("firestore"), QStringLiteral("owner")); }
    void TearDown() override
    {
        docdb::registerTokenProvider({}, nullptr);
        docdb::Database::resetInstance();
    }

    void useEmulator(const QString &peer, const QString &token)
    {
        emulator = Peers::address(peer);
        ASSERT_FALSE(emulator.isEmpty());
        project = QStringLiteral("demo-docdb-%1").arg(QRandomGenerator::global()->generate64() % 1000000000000ULL);
        AppConfig config = AppConfig::current();
        config.projectId = project;
        config.firestoreEmulatorHost = emulator;
        AppConfig::set(config);
        docdb::Database::resetInstance();
        provider = std::make_unique<FixedTokenProvider>(token);
        docdb::registerTokenProvider(QStringLiteral("test"), provider.get());
    }

    static docdb::Database &db() { return docdb::Database::instance(); }
    static docdb::CollectionReference collection(const QString &path)
    {
        const QStringList parts = path.split(QLatin1Char('/'));
        docdb::Result<docdb::CollectionReference> c = db().collection(parts.first());
        for (int i = 1; i + 1 < parts.size(); i += 2)
            c = c.value().document(parts[i]).value().collection(parts[i + 1]);
        EXPECT_TRUE(c.ok()) << path.toStdString();
        return c.value();
    }
    static docdb::DocumentReference document(const QString &path)
    {
        docdb::Result<docdb::DocumentReference> d = db().document(path);
        EXPECT_TRUE(d.ok()) << path.toStdString();
        return d.value();
    }
    template<typename T>
    static T await(QCoro::Task<T> task)
    {
        return QCoro::waitFor(std::move(task));
    }
    // Writes that must succeed, within a minute, for the test to mean anything.
    static void mustSet(const QString &path, const docdb::Map &data)
    {
        auto write = std::make_shared<TrackedWrite>();
        track(document(path).set(data), write);
        ASSERT_TRUE(QTest::qWaitFor([&] { return write->finished; }, 60000))
            << "the write of " << path.toStdString() << " did not end";
        ASSERT_FALSE(write->status) << write->status->description.toStdString();
    }

    // Runs node/interop.mjs with the official Node client against this
    // test's project; fails the test with the script's output.
    void runNode(const QStringList &arguments)
    {
        const QString scripts = qEnvironmentVariable("MIRVON_DOCDB_NODE_SCRIPTS");
        ASSERT_FALSE(scripts.isEmpty()) << "MIRVON_DOCDB_NODE_SCRIPTS is not set";
        QProcess node;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("NODE_PATH", Peers::peerModules());
        env.insert("FIRESTORE_EMULATOR_HOST", emulator);
        env.insert("METADATA_SERVER_DETECTION", "none");
        env.insert("CI", "true");
        node.setProcessEnvironment(env);
        node.setProcessChannelMode(QProcess::MergedChannels);
        QStringList all{scripts + "/interop.mjs", arguments.value(0), project};
        all += arguments.mid(1);
        node.start("node", all);
        ASSERT_TRUE(node.waitForStarted(10000)) << "node did not start";
        // Keep our own event loop turning while node runs: listeners must see its writes.
        QDeadlineTimer deadline(120000);
        while (!node.waitForFinished(20) && !deadline.hasExpired())
            QCoreApplication::processEvents();
        if (node.state() != QProcess::NotRunning) {
            node.kill();
            node.waitForFinished();
            ADD_FAILURE() << "node did not finish: " << node.readAll().toStdString();
            return;
        }
        EXPECT_EQ(node.exitCode(), 0) << node.readAll().toStdString();
    }

    QString emulator;
    QString project;
    std::unique_ptr<FixedTokenProvider> provider;
};

