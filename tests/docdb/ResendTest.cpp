// A new document is written as a create: when its first attempt landed but
// the answer never came (the connection broke, the app quit or was killed),
// the attempt sent again is refused as "already exists", which is taken as
// the write's success, and never overwrites what another client made of the
// document in between.
#include "OfflineDatabase.h"

#include <QJsonArray>

using namespace docdb;
using Resend = OfflineDatabase;

class ResendFixture : public Resend
{
protected:
    // The ids of the collection's documents on the server, read past this client.
    QStringList serverIds(const QString &collection) const
    {
        QStringList ids;
        for (const QJsonValue &document : serverDocument(collection).value("documents").toArray())
            ids.append(document.toObject().value("name").toString().section('/', -1));
        return ids;
    }
    // Starts an add whose request reaches the service and whose answer is
    // lost on the way back; gives the new document's id once it is there.
    QString addWithTheAnswerLost(std::shared_ptr<TrackedWrite> write)
    {
        // A connection open through the relay first, so that the add goes on it.
        mustSet("warm/up", {{"n", 1}});
        relay.muteOpenConnections();
        trackAdd(collection("tasks").add({{"title", "mine"}, {"n", 1}}), write);
        EXPECT_TRUE(QTest::qWaitFor([&] { return serverIds("tasks").size() == 1; }, 20000)) << "the add never landed";
        EXPECT_FALSE(write->finished) << "the answer came through";
        return serverIds("tasks").value(0);
    }
    static QCoro::Task<> trackAdd(QCoro::Task<Result<QString>> adding, std::shared_ptr<TrackedWrite> into)
    {
        Result<QString> added = co_await adding;
        if (!added.ok())
            into->status = added.error();
        into->finished = true;
    }
};

TEST_F(ResendFixture, AnAddSentAgainOnANewConnectionIsTakenAsDoneAndKeepsAnotherClientsEdit)
{
    auto write = std::make_shared<TrackedWrite>();
    const QString id = addWithTheAnswerLost(write);
    ASSERT_FALSE(id.isEmpty());
    std::unique_ptr<Database> other = otherClient();
    ASSERT_FALSE(QCoro::waitFor(other->document("tasks/" + id).value().set({{"n", 2}}, SetOptions{true})));

    // The connection breaks: the add goes again on a new one.
    relay.cut();
    goOnline();
    ASSERT_TRUE(QTest::qWaitFor([&] { return write->finished; }, 30000)) << "the add was not answered";
    EXPECT_FALSE(write->status) << write->status->description.toStdString();
    EXPECT_EQ(serverIds("tasks"), QStringList{id});
    const QJsonObject landed = serverDocument("tasks/" + id);
    EXPECT_EQ(landed.value("fields").toObject().value("n").toObject().value("integerValue"), "2")
        << "the resend overwrote the other client's edit";
    EXPECT_EQ(pendingWrites(storeFile()), 0);
}

TEST_F(ResendFixture, AnAddKeptFromAnEarlierRunIsTakenAsDoneWhenItHadLanded)
{
    auto write = std::make_shared<TrackedWrite>();
    const QString id = addWithTheAnswerLost(write);
    ASSERT_FALSE(id.isEmpty());
    std::unique_ptr<Database> other = otherClient();
    ASSERT_FALSE(QCoro::waitFor(other->document("tasks/" + id).value().set({{"n", 2}}, SetOptions{true})));

    // The app quits before the answer came: the write is kept for the next
    // start, and the app's connections go with it.
    restart();
    relay.cut();
    goOnline();
    ASSERT_TRUE(write->finished);
    ASSERT_TRUE(write->status);
    EXPECT_EQ(write->status->code, Error::Cancelled);
    EXPECT_EQ(pendingWrites(storeFile()), 1);

    // The next start sends it again on a new connection and takes "already
    // exists" as done: the queue empties, and the listener shows the
    // server's document, the other client's edit in it, as nothing pending.
    QList<QuerySnapshot> seen;
    ListenerRegistration registration = collection("tasks").addSnapshotListener(
        nullptr, [&](const Result<QuerySnapshot> &delivery) {
            if (delivery.ok())
                seen.append(delivery.value());
        });
    ASSERT_TRUE(QTest::qWaitFor([&] { return pendingWrites(storeFile()) == 0; }, 30000)) << "the write stayed queued";
    const auto settled = [&] {
        return !seen.isEmpty() && !seen.last().fromCache && !seen.last().hasPendingWrites && seen.last().documents.size() == 1
            && seen.last().documents.first().data.value("n") == Value(2);
    };
    ASSERT_TRUE(QTest::qWaitFor(settled, 30000)) << "the listener never showed the server's document";
    EXPECT_EQ(serverIds("tasks"), QStringList{id});
    registration.remove();
}
