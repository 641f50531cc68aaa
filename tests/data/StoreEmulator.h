#pragma once

#include "Peers.h"
#include "TextPrinting.h"
#include "ValuePrinting.h"

#include <AppConfig.h>
#include <Clock.h>
#include <DocDb.h>
#include <UserDefaults.h>

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QDeadlineTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

// Answers a fixed token, or fails every call while `failing` is set.
class TestTokenProvider : public docdb::TokenProvider
{
public:
    QString currentUserId() const override { return {}; }
    void getToken(bool, Callback done) override
    {
        if (failing)
            done(std::nullopt, docdb::Error{docdb::Error::Unauthenticated, QStringLiteral("signed out for the test")});
        else
            done(Token{QStringLiteral("owner"), {}}, std::nullopt);
    }
    bool failing = false;
};

// Each test gets an empty project of the emulator peer, the clock pinned to a
// Wednesday in the first quarter of 2026, and its own user-defaults file.
class StoreEmulator : public ::testing::Test
{
public:
    void SetUp() override
    {
        const QString emulator = Peers::address(QStringLiteral("firestore"));
        ASSERT_FALSE(emulator.isEmpty());
        AppConfig config = AppConfig::current();
        config.projectId =
            QStringLiteral("demo-stores-%1").arg(QRandomGenerator::global()->generate64() % 1000000000000ULL);
        config.firestoreEmulatorHost = emulator;
        AppConfig::set(config);
        docdb::Database::resetInstance();
        docdb::registerTokenProvider(QStringLiteral("test"), &provider);
        UserDefaults::useFile(defaultsDir.filePath(QStringLiteral("defaults.json")));
        Clock::set(QDateTime(QDate(2026, 3, 11), QTime(15, 30)));
        others = std::make_unique<docdb::Database>(config);
    }
    void TearDown() override
    {
        // Let answers still queued for the main thread run before the
        // database goes.
        for (int i = 0; i < 10; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        Clock::reset();
        others.reset();
        docdb::registerTokenProvider({}, nullptr);
        docdb::Database::resetInstance();
    }

    template<typename T>
    static T await(QCoro::Task<T> task)
    {
        return QCoro::waitFor(std::move(task));
    }
    static void await(QCoro::Task<void> task) { QCoro::waitFor(std::move(task)); }

    // Runs the event loop until the condition holds; false after 20 s.
    static bool waitUntil(const std::function<bool()> &condition)
    {
        QDeadlineTimer deadline(20000);
        while (!condition()) {
            if (deadline.hasExpired())
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(5);
        }
        return true;
    }

    static docdb::DocumentReference document(const QString &path)
    {
        auto reference = docdb::Database::instance().document(path);
        EXPECT_TRUE(reference.ok()) << path.toStdString();
        return reference.value();
    }
    static void put(const QString &path, const docdb::Map &data)
    {
        const docdb::Status status = await(document(path).set(data));
        ASSERT_FALSE(status) << status->description.toStdString();
    }
    // A write by another client (an agent, another device): it reaches the
    // stores' listeners from the server, not as a local write of theirs.
    void putElsewhere(const QString &path, const docdb::Map &data)
    {
        waitUntilTheServiceHasTheListens(path.section(QLatin1Char('/'), 0, -2));
        auto reference = others->document(path);
        ASSERT_TRUE(reference.ok()) << path.toStdString();
        const docdb::Status status = await(reference.value().set(data));
        ASSERT_FALSE(status) << status->description.toStdString();
    }
    // The offline store answers a new listen from its cache at once, before
    // the emulator has set the listen up; a write in that window, this
    // client's or another's, can reach the emulator mid set-up, which then
    // drops the change or mixes its replies. A listen opened after the
    // stores' ones and answered by the service shows the stream has caught up
    // with them.
    static void waitUntilTheServiceHasTheListens(const QString &collectionPath)
    {
        const QString parent = collectionPath.section(QLatin1Char('/'), 0, -2);
        const QString id = collectionPath.section(QLatin1Char('/'), -1);
        auto collection = parent.isEmpty() ? docdb::Database::instance().collection(id) : document(parent).collection(id);
        ASSERT_TRUE(collection.ok()) << collectionPath.toStdString();
        bool answered = false;
        docdb::ListenerRegistration probe = collection.value().addSnapshotListener(
            nullptr, [&answered](const docdb::Result<docdb::QuerySnapshot> &delivery) {
                answered = answered || (delivery.ok() && !delivery.value().fromCache);
            });
        const bool caughtUp = waitUntil([&answered] { return answered; });
        probe.remove();
        ASSERT_TRUE(caughtUp) << "the emulator never answered a listen of " << collectionPath.toStdString();
    }
    static docdb::DocumentSnapshot read(const QString &path)
    {
        const auto snapshot = await(document(path).get());
        EXPECT_TRUE(snapshot.ok()) << snapshot.error().description.toStdString();
        return snapshot.ok() ? snapshot.value() : docdb::DocumentSnapshot{};
    }
    static QList<docdb::DocumentSnapshot> readAll(const QString &collectionPath)
    {
        QStringList parts = collectionPath.split(QLatin1Char('/'));
        auto collection = docdb::Database::instance().collection(parts.takeFirst());
        while (parts.size() >= 2 && collection.ok()) {
            const auto parent = collection.value().document(parts.takeFirst());
            collection = parent.value().collection(parts.takeFirst());
        }
        EXPECT_TRUE(collection.ok());
        const auto snapshot = await(collection.value().get());
        EXPECT_TRUE(snapshot.ok()) << snapshot.error().description.toStdString();
        return snapshot.ok() ? snapshot.value().documents : QList<docdb::DocumentSnapshot>{};
    }

    TestTokenProvider provider;
    std::unique_ptr<docdb::Database> others;
    QTemporaryDir defaultsDir;
};
