// Under security rules, a member's token reaches the service and a denial
// reaches the caller as an error value.
#include "EmulatorDatabase.h"
#include "Members.h"

#include <QTest>

using namespace docdb;

namespace {

// Runs against the emulator with the firestore_rules rules. Each test signs up two new members.
class RulesDatabase : public EmulatorDatabase
{
protected:
    void SetUp() override
    {
        useEmulator("firestore_rules", QString());
        // The project name's last dash-separated part tags the emails, so each project signs up
        // its own addresses.
        const QString tag = project.section('-', -1);
        alice = signUp("alice" + tag + "@example.com");
        bob = signUp("bob" + tag + "@example.com");
        // An empty token means the sign-up failed, and the tests below would then say nothing
        // about rules.
        ASSERT_FALSE(alice.idToken.isEmpty());
        ASSERT_FALSE(bob.idToken.isEmpty());
    }
    // What the auth bridge does on a sign-in: a new token and the signal.
    void signInAs(const Member &member)
    {
        provider->signIn(member.idToken, member.uid);
    }

    Member alice, bob;
};

} // namespace

TEST_F(RulesDatabase, AnotherMembersDocumentsAreDenied)
{
    // Alice first writes her own note and a task she owns. Bob is then refused a read, a write and
    // a query on them, while his own query passes.
    signInAs(alice);
    const QString own = "members/" + alice.uid + "/notes/n1";
    ASSERT_FALSE(await(document(own).set({{"text", "mine"}})));
    ASSERT_FALSE(await(document("orgs/o1/personalTasks/t1").set({{"ownerId", alice.uid}, {"done", false}})));
    EXPECT_TRUE(await(document(own).get()).value().exists);

    signInAs(bob);
    Result<DocumentSnapshot> read = await(document(own).get());
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.error().code, Error::PermissionDenied);
    // The denial's text carries neither Bob's token nor a Bearer header.
    EXPECT_FALSE(read.error().description.contains(bob.idToken));
    EXPECT_FALSE(read.error().description.contains("Bearer"));

    Status write = await(document(own).set({{"text", "not yours"}}));
    ASSERT_TRUE(write);
    EXPECT_EQ(write->code, Error::PermissionDenied);

    Result<QuerySnapshot> query = await(collection("orgs/o1/personalTasks").whereEqualTo("ownerId", alice.uid).get());
    ASSERT_FALSE(query.ok());
    EXPECT_EQ(query.error().code, Error::PermissionDenied);
    // Bob's own query is allowed and finds nothing of Alice's.
    Result<QuerySnapshot> mine = await(collection("orgs/o1/personalTasks").whereEqualTo("ownerId", bob.uid).get());
    ASSERT_TRUE(mine.ok()) << mine.error().description.toStdString();
    EXPECT_TRUE(mine.value().documents.isEmpty());

    signInAs(alice);
    EXPECT_EQ(await(document(own).get()).value().data.value("text"), Value("mine"));
}

TEST_F(RulesDatabase, WithoutATokenNothingIsAllowed)
{
    // With an empty token, even a read of a real member's path is denied.
    provider->setToken(QString());
    Result<DocumentSnapshot> read = await(document("members/" + alice.uid + "/notes/n1").get());
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.error().code, Error::PermissionDenied);
}

TEST_F(RulesDatabase, ADeniedListenerHearsTheErrorOnce)
{
    signInAs(alice);
    const QString own = "members/" + alice.uid + "/notes";
    ASSERT_FALSE(await(document(own + "/n1").set({{"text", "mine"}})));

    signInAs(bob);
    QList<Result<QuerySnapshot>> received;
    ListenerRegistration denied = collection(own).addSnapshotListener(
        nullptr, [&](const Result<QuerySnapshot> &result) { received.append(result); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !received.isEmpty(); }, 20000)) << "no answer to a denied listen";
    ASSERT_FALSE(received[0].ok());
    EXPECT_EQ(received[0].error().code, Error::PermissionDenied) << received[0].error().description.toStdString();
    EXPECT_FALSE(received[0].error().description.contains(bob.idToken));

    // Later changes under the same query reach nobody: Alice writes, reads it
    // back, and the event loop turns a while longer.
    signInAs(alice);
    ASSERT_FALSE(await(document(own + "/n2").set({{"text", "more"}})));
    ASSERT_TRUE(await(document(own + "/n2").get()).value().exists);
    // A second delivery after the denial would land in received. A second of event loop gives a
    // late one time to arrive.
    QTest::qWait(1000);
    EXPECT_EQ(received.size(), 1);
    // After the denial, the registration no longer counts as active.
    EXPECT_FALSE(denied.isActive());
}
