// The bus-based layers on a private session bus with its own keyring
// (run through with-keyring.sh).
#include "SecretServiceKeychain.h"
#include "SingleInstance.h"

#include <QProcess>
#include <QSignalSpy>
#include <QUuid>

#include <gtest/gtest.h>

namespace {

// A fresh name for each call keeps tests apart on the shared bus. Id128 gives bare hex digits, and
// the "i" prefix stops the last element from starting with a digit, which the name check below
// refuses.
QString uniqueService()
{
    return QStringLiteral("app.mirvon.test.i%1").arg(QUuid::createUuid().toString(QUuid::Id128));
}

TEST(SecretServiceKeychainTest, WritesReadsAndRemoves)
{
    // The keychain needs a session bus with a keyring; without one, fail here with a hint instead
    // of timing out later.
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        << "run through tests/support/with-keyring.sh";
    SecretServiceKeychain keychain(uniqueService());
    QByteArray data;
    EXPECT_EQ(keychain.read(QStringLiteral("item"), &data), Keychain::ReadStatus::NotFound);
    EXPECT_TRUE(keychain.remove(QStringLiteral("item"))); // absent counts as removed

    const QByteArray secret("{\"a\":\"b\\u0000c\"}\xff", 16);
    ASSERT_TRUE(keychain.write(QStringLiteral("item"), secret));
    // The second write must replace the item rather than add one beside it, so the read returns
    // only the later value.
    ASSERT_TRUE(keychain.write(QStringLiteral("item"), secret + "2")); // replaces
    ASSERT_EQ(keychain.read(QStringLiteral("item"), &data), Keychain::ReadStatus::Found);
    EXPECT_EQ(data, secret + "2");

    // Another service's items are separate.
    SecretServiceKeychain other(uniqueService());
    EXPECT_EQ(other.read(QStringLiteral("item"), &data), Keychain::ReadStatus::NotFound);

    EXPECT_TRUE(keychain.remove(QStringLiteral("item")));
    EXPECT_EQ(keychain.read(QStringLiteral("item"), &data), Keychain::ReadStatus::NotFound);
}

TEST(SingleInstanceTest, LaterStartHandsOverItsArguments)
{
    const QString service = uniqueService();
    // The spies are attached after the claim and before the helper starts, so the hand-over signal
    // cannot be missed.
    SingleInstance first(service);
    ASSERT_TRUE(first.claim());
    QSignalSpy received(&first, &SingleInstance::argumentsReceived);
    QSignalSpy activated(&first, &SingleInstance::activationRequested);

    // In-process second owner cannot claim the name either.
    SingleInstance second(service);
    EXPECT_FALSE(second.claim());
    EXPECT_EQ(second.refusal(), SingleInstance::Refusal::anotherInstance);

    QProcess later;
    later.start(QStringLiteral(MIRVON_HANDOFF_HELPER),
                {service, QStringLiteral("com.example.app:/oauth2redirect?state=s&code=c")});
    ASSERT_TRUE(later.waitForStarted(5000));
    // Waiting on the signal first means the helper may already have exited by the time it fires;
    // waitForFinished returns false for a process that is not running, so the state check guards
    // it.
    ASSERT_TRUE(received.wait(10000));
    if (later.state() != QProcess::NotRunning) {
        ASSERT_TRUE(later.waitForFinished(10000));
    }
    // The helper exits 0 only when the running instance took its arguments; 3 or 4 would mean it
    // claimed the name itself or the hand-over failed.
    EXPECT_EQ(later.exitCode(), 0);
    EXPECT_EQ(received.first().at(0).toStringList(),
              QStringList{QStringLiteral("com.example.app:/oauth2redirect?state=s&code=c")});
    EXPECT_EQ(activated.count(), 1);
}

TEST(SingleInstanceTest, AnAppIdThatIsNoBusNameIsRefusedBeforeTheBusIsAsked)
{
    const struct
    {
        QString name;
        bool valid;
    } names[] = {
        {QStringLiteral("app.mirvon.desktop"), true},
        {QStringLiteral("app.mirvon-beta._x1"), true},
        {QStringLiteral("mirvon"), false},           // one element
        {QStringLiteral("app.9mirvon"), false},      // an element starting with a digit
        {QStringLiteral("app..mirvon"), false},      // an empty element
        {QStringLiteral("app.mirvon."), false},
        {QStringLiteral("not a bus name"), false},
        {QStringLiteral("app.mirv\u00f6n"), false}, // ASCII only
        {QStringLiteral("a.") + QString(254, QLatin1Char('b')), false}, // over 255
    };
    for (const auto &n : names) {
        EXPECT_EQ(SingleInstance::isValidServiceName(n.name), n.valid) << n.name.toStdString();
        // An invalid name must be refused as invalidName, not anotherInstance, which shows the
        // check runs before the bus is asked.
        if (!n.valid) {
            SingleInstance instance(n.name);
            EXPECT_FALSE(instance.claim());
            EXPECT_EQ(instance.refusal(), SingleInstance::Refusal::invalidName) << n.name.toStdString();
        }
    }
}

TEST(SingleInstanceTest, FirstStartClaimsTheName)
{
    QProcess start;
    start.start(QStringLiteral(MIRVON_HANDOFF_HELPER), {uniqueService(), QStringLiteral("x")});
    ASSERT_TRUE(start.waitForFinished(10000));
    // No one owns a fresh name, so the helper claims it and exits 3.
    EXPECT_EQ(start.exitCode(), 3);
}

} // namespace
