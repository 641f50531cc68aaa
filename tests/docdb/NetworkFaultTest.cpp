// The client against the emulator through a relay of the test's own that
// plays a bad network: a connection that stops carrying packets without
// being closed, and a link that holds every byte 300 ms each way.
#include "OfflineDatabase.h"

#include <remote/Datastore.h>

#include <QElapsedTimer>

using namespace docdb;

namespace {

// Collects what a listener delivers.
struct Deliveries
{
    QList<QuerySnapshot> snapshots;
    QList<Error> errors;
    ListenerRegistration listen(const Query &query)
    {
        return query.addSnapshotListener(nullptr, [this](const Result<QuerySnapshot> &delivery) {
            if (delivery.ok())
                snapshots.append(delivery.value());
            else
                errors.append(delivery.error());
        });
    }
    // The last snapshot is the server's, with nothing pending, and holds these ids.
    bool settledWith(const QStringList &expected) const
    {
        if (snapshots.isEmpty())
            return false;
        const QuerySnapshot &last = snapshots.last();
        return !last.fromCache && !last.hasPendingWrites && ids(last) == expected;
    }
};

} // namespace

using NetworkFault = OfflineDatabase;

TEST_F(NetworkFault, AConnectionThatGoesSilentIsLeftForANewOneAndTheListenerSaysFromCacheMeanwhile)
{
    Deliveries listened;
    ListenerRegistration registration = listened.listen(collection("tasks"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return listened.settledWith({}); }, 20000)) << "the listen never synced";
    std::unique_ptr<Database> other = otherClient();

    // The open connection stops carrying anything and is not closed; new
    // connections pass. Writes are made on both sides of it.
    relay.stallOpenConnections();
    const qsizetype beforeFault = listened.snapshots.size();
    const int connectionsBefore = relay.connectionsMade();
    QList<std::shared_ptr<TrackedWrite>> writes;
    for (const char *id : {"mine-1", "mine-2", "mine-3"}) {
        writes.append(std::make_shared<TrackedWrite>());
        track(document(QStringLiteral("tasks/") + id).set({{"by", "me"}}), writes.last());
    }
    ASSERT_FALSE(QCoro::waitFor(other->document("tasks/theirs").value().set({{"by", "them"}})));

    // Within a minute of the fault: every write confirmed, the other
    // client's change seen, and the view the server's again.
    const QStringList all{"mine-1", "mine-2", "mine-3", "theirs"};
    const auto recovered = [&] {
        return std::all_of(writes.cbegin(), writes.cend(), [](const auto &write) { return write->finished; })
            && listened.settledWith(all);
    };
    ASSERT_TRUE(QTest::qWaitFor(recovered, 60000))
        << "not recovered a minute after the fault; writes answered: "
        << std::count_if(writes.cbegin(), writes.cend(), [](const auto &write) { return write->finished; })
        << ", last snapshot: " << (listened.snapshots.isEmpty() ? QStringList() : ids(listened.snapshots.last())).join(',').toStdString();
    for (const auto &write : std::as_const(writes))
        EXPECT_FALSE(write->status) << write->status->description.toStdString();
    EXPECT_GT(relay.connectionsMade(), connectionsBefore) << "no new connection was made";
    EXPECT_TRUE(listened.errors.isEmpty());

    // Until it heard the server again the listener said its view was the cache's.
    const auto fromCache = std::find_if(listened.snapshots.cbegin() + beforeFault, listened.snapshots.cend(),
                                        [](const QuerySnapshot &snapshot) { return snapshot.fromCache; });
    ASSERT_NE(fromCache, listened.snapshots.cend()) << "no snapshot said it came from the cache";
    const auto theirsSeen = std::find_if(listened.snapshots.cbegin() + beforeFault, listened.snapshots.cend(),
                                         [](const QuerySnapshot &snapshot) { return ids(snapshot).contains("theirs"); });
    EXPECT_LT(fromCache, theirsSeen) << "the listener said nothing of its stale view before the server was heard again";
    // Each write landed once: none was written again after its creation.
    for (const char *id : {"mine-1", "mine-2", "mine-3"}) {
        const QJsonObject landed = serverDocument(QStringLiteral("tasks/") + id);
        EXPECT_EQ(landed.value("createTime"), landed.value("updateTime")) << id << " was written twice";
    }
    registration.remove();
}

TEST_F(NetworkFault, AConnectionLeftForANewOneIsLetGoOnceItsCallsHaveEnded)
{
    // A relay of this test's own, so that no other client shares the
    // channels to its address.
    Relay own;
    ASSERT_TRUE(own.listen());
    own.leadTo(emulator.section(':', -1).toUShort());
    AppConfig config = AppConfig::current();
    config.firestoreEmulatorHost = own.address();
    const int before = remote::Datastore::channelsInUse();
    std::shared_ptr<remote::Datastore> datastore = remote::Datastore::create(config);
    auto ended = std::make_shared<int>(0);
    const auto read = [&](const std::shared_ptr<std::optional<bool>> &answer) {
        datastore->getDocument(QStringLiteral("tasks/none"), [answer, ended](const Result<DocumentSnapshot> &result) {
            *answer = result.ok();
            ++*ended;
        });
    };
    auto first = std::make_shared<std::optional<bool>>();
    read(first);
    ASSERT_TRUE(QTest::qWaitFor([&] { return first->has_value(); }, 20000));

    // Several times over: the open connection stops bringing answers, a
    // read goes out on it, the datastore moves to a new one (as a stream
    // that found its connection dead has it do), and a read there is
    // answered.
    constexpr int faults = 3;
    for (int fault = 0; fault < faults; ++fault) {
        SCOPED_TRACE(fault);
        own.muteOpenConnections();
        own.clearSent();
        read(std::make_shared<std::optional<bool>>());
        ASSERT_TRUE(QTest::qWaitFor([&] { return own.sent().contains("tasks/none"); }, 20000))
            << "the read never went out";
        datastore->reconnect(datastore->connection());
        auto answer = std::make_shared<std::optional<bool>>();
        read(answer);
        ASSERT_TRUE(QTest::qWaitFor([&] { return answer->has_value(); }, 20000)) << "the new connection was not answered";
        EXPECT_TRUE(**answer);
    }
    // Once the reads left on the silent connections have ended, only the
    // current channel is held.
    ASSERT_TRUE(QTest::qWaitFor([&] { return *ended == 1 + 2 * faults; }, 90000))
        << "the reads on the silent connections never ended";
    EXPECT_TRUE(QTest::qWaitFor([&] { return remote::Datastore::channelsInUse() == before + 1; }, 5000))
        << remote::Datastore::channelsInUse() - before << " channels held after " << faults << " faults";
}

TEST_F(NetworkFault, WritesOverASlowLinkGoTenAtATimeAndAreAnsweredInOrder)
{
    mustSet("warm/up", {{"n", 1}}); // the connection is up before the link slows
    relay.setDelayMs(300);
    // Every tenth write is to one shared document: those go one after another.
    constexpr int kWrites = 100;
    QList<int> answered;
    QList<std::shared_ptr<TrackedWrite>> writes;
    const auto note = [&answered](int index, std::shared_ptr<TrackedWrite> write, QCoro::Task<Status> task) -> QCoro::Task<> {
        write->status = co_await task;
        write->finished = true;
        answered.append(index);
    };
    std::vector<QCoro::Task<>> noting;
    for (int i = 0; i < kWrites; ++i) {
        const QString path = i % 10 == 9 ? QStringLiteral("tasks/shared") : QStringLiteral("tasks/t%1").arg(i);
        writes.append(std::make_shared<TrackedWrite>());
        noting.push_back(note(i, writes.last(), document(path).set({{"i", i}})));
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return answered.size() == kWrites; }, 20000))
        << "answered within 20 s: " << answered.size() << " of " << kWrites;
    QList<int> inOrder;
    for (int i = 0; i < kWrites; ++i)
        inOrder.append(i);
    EXPECT_EQ(answered, inOrder);
    for (const auto &write : std::as_const(writes))
        EXPECT_FALSE(write->status) << write->status->description.toStdString();
    relay.setDelayMs(0);
    // The shared document took its writes in the order they were made.
    const QJsonObject shared = serverDocument("tasks/shared");
    EXPECT_EQ(shared.value("fields").toObject().value("i").toObject().value("integerValue"), "99");
    EXPECT_FALSE(serverDocument("tasks/t98").isEmpty());
}
