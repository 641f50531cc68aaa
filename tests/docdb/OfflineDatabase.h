#pragma once

#include "EmulatorDatabase.h"
#include "Relay.h"

#include <local/Persistence.h>

#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QTest>

// The emulator peer behind a relay that can cut it off, and an offline store
// folder of the test's own. Each Database made (after restart()) uses that
// folder, as an app started again would.
class OfflineDatabase : public EmulatorDatabase
{
protected:
    void SetUp() override
    {
        EmulatorDatabase::SetUp();
        throughRelay();
    }
    // After useEmulator: the client reaches it through the relay only, and
    // keeps its store in this test's folder.
    void throughRelay()
    {
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(relay.listen());
        relay.leadTo(emulator.section(':', -1).toUShort());
        AppConfig config = AppConfig::current();
        config.firestoreEmulatorHost = relay.address();
        AppConfig::set(config);
        docdb::Settings settings;
        settings.dataFolder = folder.path();
        docdb::Settings::set(settings);
        restart();
    }
    void TearDown() override
    {
        EmulatorDatabase::TearDown();
        docdb::Settings::set({});
    }

    void goOffline() { relay.cut(); }
    void goOnline() { relay.leadTo(emulator.section(':', -1).toUShort()); }
    // The app quits and starts again on the same folder.
    static void restart() { docdb::Database::resetInstance(); }

    // The store file of the member signed in (nobody by default).
    QString storeFile(const QString &userId = {}) const
    {
        return docdb::local::Persistence::filePath(folder.path(), project, userId);
    }
    // The service's own record of a document, read past this client:
    // empty when it does not exist.
    QJsonObject serverDocument(const QString &path) const
    {
        QNetworkAccessManager network;
        QNetworkRequest request(
            QUrl(QStringLiteral("http://%1/v1/projects/%2/databases/(default)/documents/%3").arg(emulator, project, path)));
        request.setRawHeader("Authorization", "Bearer owner");
        request.setTransferTimeout(20000);
        std::unique_ptr<QNetworkReply> reply(network.get(request));
        QEventLoop loop;
        QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        if (reply->error() != QNetworkReply::NoError)
            return {};
        return QJsonDocument::fromJson(reply->readAll()).object();
    }

    // The pending writes left in a store file; -1 when it cannot be read.
    static int pendingWrites(const QString &file)
    {
        std::unique_ptr<docdb::local::Persistence> store = docdb::local::Persistence::open(file);
        int count = -1;
        if (store)
            store->run(docdb::local::Persistence::Access::Read, [&] { count = int(store->mutations().all().size()); });
        return count;
    }
    // Another client of the same project, straight to the emulator and
    // without a store of its own.
    std::unique_ptr<docdb::Database> otherClient() const
    {
        AppConfig config = AppConfig::current();
        config.firestoreEmulatorHost = emulator;
        const docdb::Settings kept = docdb::Settings::current();
        docdb::Settings memoryOnly;
        memoryOnly.persistenceEnabled = false;
        docdb::Settings::set(memoryOnly);
        auto other = std::make_unique<docdb::Database>(config);
        docdb::Settings::set(kept);
        return other;
    }

    QTemporaryDir folder;
    Relay relay;
};
