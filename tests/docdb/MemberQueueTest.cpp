// Pending writes belong to the member who made them: under security rules a
// write sent with another member's token would be refused and lost, so
// Alice's queued write must wait through Bob's session and go out when she
// signs in again. Sign-out closes the member's file.
#include "Members.h"
#include "OfflineDatabase.h"

#include <QDir>
#include <QFileInfo>

using namespace docdb;

namespace {

class MemberQueues : public OfflineDatabase
{
protected:
    void SetUp() override
    {
        useEmulator("firestore_rules", QString());
        throughRelay();
        const QString tag = project.section('-', -1);
        alice = signUp("alice" + tag + "@example.com");
        bob = signUp("bob" + tag + "@example.com");
        ASSERT_FALSE(alice.idToken.isEmpty());
        ASSERT_FALSE(bob.idToken.isEmpty());
    }
    // Whether this process holds the file open.
    static bool isOpen(const QString &file)
    {
        const QString target = QFileInfo(file).canonicalFilePath();
        for (const QFileInfo &fd : QDir("/proc/self/fd").entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
            if (fd.symLinkTarget() == target)
                return true;
        return false;
    }

    Member alice, bob;
};

} // namespace

TEST_F(MemberQueues, AQueuedWriteWaitsForItsMembersNextSignIn)
{
    provider->signIn(alice.idToken, alice.uid);
    const QString alicesNote = "members/" + alice.uid + "/notes/n1";
    goOffline();
    TrackedWrite alicesWrite;
    track(document(alicesNote).set({{"text", "hers"}}), &alicesWrite);

    provider->signIn(bob.idToken, bob.uid);
    goOnline();
    // Bob's own write goes out; Alice's, made before it, does not.
    mustSet("members/" + bob.uid + "/notes/n1", {{"text", "his"}});
    EXPECT_TRUE(serverDocument(alicesNote).isEmpty()) << "Alice's write was sent in Bob's session";
    EXPECT_FALSE(alicesWrite.finished);
    EXPECT_TRUE(isOpen(storeFile(bob.uid)));
    EXPECT_FALSE(isOpen(storeFile(alice.uid)));

    provider->signIn(alice.idToken, alice.uid);
    ASSERT_TRUE(QTest::qWaitFor([&] { return alicesWrite.finished; }, 30000)) << "Alice's write was not sent";
    EXPECT_FALSE(alicesWrite.status) << alicesWrite.status->description.toStdString();
    EXPECT_EQ(serverDocument(alicesNote).value("fields").toObject().value("text").toObject().value("stringValue"), "hers");

    // Signing out closes her file.
    provider->signIn(QString(), QString());
    EXPECT_FALSE(isOpen(storeFile(alice.uid)));
}
