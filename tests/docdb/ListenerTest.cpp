// Live listeners against the emulator: changes computed per listener, local
// writes shown at once and confirmed or rolled back, independent listeners.
#include "EmulatorDatabase.h"

#include <QTest>

using namespace docdb;

namespace {

// Every callback one listener received.
struct SnapshotLog
{
    QList<Result<QuerySnapshot>> received;

    std::function<void(const Result<QuerySnapshot> &)> callback()
    {
        return [this](const Result<QuerySnapshot> &result) { received.append(result); };
    }
    // Turns the event loop until the predicate holds for the latest snapshot.
    bool waitFor(std::function<bool(const QuerySnapshot &)> predicate, int timeoutMs = 20000)
    {
        return QTest::qWaitFor([&] {
            return !received.isEmpty() && received.last().ok() && predicate(received.last().value());
        }, timeoutMs);
    }
    QList<DocumentChange> allChanges() const
    {
        QList<DocumentChange> changes;
        for (const Result<QuerySnapshot> &result : received)
            if (result.ok())
                changes += result.value().changes;
        return changes;
    }
};

using Listening = EmulatorDatabase;

} // namespace

TEST_F(Listening, NodeClientsAddChangeAndDeleteArriveAsOneChangeEach)
{
    SnapshotLog log;
    // The query matches only documents whose done is false, so each write below keeps done false
    // and the document stays in it until the delete.
    const Query open = collection("live").whereEqualTo("done", false);
    ListenerRegistration registration = open.addSnapshotListener(nullptr, log.callback());
    // The empty first snapshot is awaited before any write, so the Added change is counted from an
    // empty start and not folded into the first view.
    ASSERT_TRUE(log.waitFor([](const QuerySnapshot &s) { return s.documents.isEmpty(); })) << "no first snapshot";

    // Every write here comes from a separate client through runNode, so each change reaches the
    // listener from the server and never as a local write.
    runNode({"set", "live/n1", R"({"done":false,"text":"one"})"});
    ASSERT_TRUE(log.waitFor([](const QuerySnapshot &s) { return s.documents.size() == 1; }));
    runNode({"set", "live/n1", R"({"done":false,"text":"changed"})"});
    ASSERT_TRUE(log.waitFor([](const QuerySnapshot &s) {
        return s.documents.size() == 1 && s.documents[0].data.value("text") == Value("changed");
    }));
    runNode({"delete", "live/n1"});
    ASSERT_TRUE(log.waitFor([](const QuerySnapshot &s) { return s.documents.isEmpty(); }));
    registration.remove();

    // Three writes must give exactly three changes: the empty first snapshot adds none, and no
    // change is announced twice across snapshots.
    const QList<DocumentChange> changes = log.allChanges();
    ASSERT_EQ(changes.size(), 3);
    EXPECT_EQ(changes[0].type, DocumentChange::Type::Added);
    EXPECT_EQ(changes[1].type, DocumentChange::Type::Modified);
    EXPECT_EQ(changes[1].document.data.value("text"), Value("changed"));
    EXPECT_EQ(changes[2].type, DocumentChange::Type::Removed);
    for (const DocumentChange &change : changes)
        EXPECT_EQ(change.document.id, "n1");
    // No callback in the whole run may have been an error, not only the ones waitFor looked at.
    for (const Result<QuerySnapshot> &result : log.received)
        ASSERT_TRUE(result.ok());
}

TEST_F(Listening, SnapshotsAreInQueryOrder)
{
    // With the greater-or-equal filter on 1, d (0) is left out; the expected b (3), a (2), c (1)
    // shows that orderBy with true sorts doneAt from high to low.
    mustSet("ordered/a", {{"done", true}, {"doneAt", 2}});
    mustSet("ordered/b", {{"done", true}, {"doneAt", 3}});
    mustSet("ordered/c", {{"done", true}, {"doneAt", 1}});
    mustSet("ordered/d", {{"done", true}, {"doneAt", 0}});
    SnapshotLog log;
    ListenerRegistration registration = collection("ordered").whereEqualTo("done", true)
        .whereGreaterThanOrEqualTo("doneAt", 1).orderBy("doneAt", true).addSnapshotListener(nullptr, log.callback());
    ASSERT_TRUE(log.waitFor([](const QuerySnapshot &s) { return s.documents.size() == 3; }));
    EXPECT_EQ(ids(log.received.last().value()), (QStringList{"b", "a", "c"}));
    // A local change moves a document at once, in order.
    TrackedWrite write;
    // Setting c's doneAt to 9 puts it ahead of b (3) and a (2), giving c, b, a.
    track(document("ordered/c").update({{"doneAt", 9}}), &write);
    ASSERT_TRUE(log.waitFor([](const QuerySnapshot &s) { return ids(s) == QStringList{"c", "b", "a"}; }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return write.finished; }, 20000));
    // An empty status after finishing means the write succeeded; 140 reads the error code from a
    // set status.
    EXPECT_FALSE(write.status);
    registration.remove();
}

TEST_F(Listening, OwnWriteShowsBeforeTheCommitReturnsThenIsConfirmed)
{
    SnapshotLog log;
    // Whether the write had finished when the listener first saw it.
    bool finishedAtFirstSight = true;
    TrackedWrite write;
    ListenerRegistration registration = collection("mine").addSnapshotListener(nullptr, [&](const Result<QuerySnapshot> &r) {
        if (r.ok() && hasDoc(r.value(), "w1", true) && finishedAtFirstSight)
            finishedAtFirstSight = write.finished;
        log.received.append(r);
    });
    ASSERT_TRUE(log.waitFor([](const QuerySnapshot &s) { return s.documents.isEmpty(); }));

    // The ServerTimestamp field has no value on the client until the server fills it, which the
    // two checks below rely on.
    track(document("mine/w1").set({{"text", "local"}, {"at", ServerTimestamp{}}}), &write);
    // The true/false argument of hasDoc tells the local copy shown before confirmation (true here)
    // from the confirmed one awaited at 111.
    ASSERT_TRUE(log.waitFor([](const QuerySnapshot &s) { return hasDoc(s, "w1", true); }));
    EXPECT_FALSE(finishedAtFirstSight) << "the listener saw the write only after the commit returned";
    EXPECT_TRUE(log.received.last().value().hasPendingWrites);
    // The pending server timestamp reads as null until the server fills it.
    EXPECT_TRUE(log.received.last().value().documents[0].data.value("at").isNull());

    ASSERT_TRUE(log.waitFor([](const QuerySnapshot &s) { return hasDoc(s, "w1", false); }));
    EXPECT_TRUE(write.finished);
    EXPECT_FALSE(write.status);
    EXPECT_FALSE(log.received.last().value().hasPendingWrites);
    EXPECT_TRUE(log.received.last().value().documents[0].data.value("at").isTimestamp());
    // Shown once as added, then only modified (the server's timestamp).
    int added = 0;
    // Counts Added across all successful snapshots; the confirmation must arrive as Modified, so a
    // second Added would mean the document was announced again.
    for (const DocumentChange &change : log.allChanges())
        added += change.type == DocumentChange::Type::Added;
    EXPECT_EQ(added, 1);
    registration.remove();
}

TEST_F(Listening, FailedWriteRollsBack)
{
    // The document is created before the listener so its first snapshot already holds it with v =
    // 1.
    mustSet("rollback/t1", {{"v", 1}});
    SnapshotLog log;
    ListenerRegistration registration = collection("rollback").addSnapshotListener(nullptr, log.callback());
    ASSERT_TRUE(log.waitFor([](const QuerySnapshot &s) { return s.documents.size() == 1; }));

    TrackedWrite write;
    track(document("rollback/t1").create({{"v", 2}}), &write); // the document exists: the server refuses
    // The refused create is still shown locally first, with the new value v = 2.
    ASSERT_TRUE(log.waitFor([](const QuerySnapshot &s) { return hasDoc(s, "t1", true); }));
    EXPECT_EQ(log.received.last().value().documents[0].data.value("v"), Value(2));
    // After the server refuses, the listener must return to the server's v = 1 with nothing
    // pending.
    ASSERT_TRUE(log.waitFor([](const QuerySnapshot &s) {
        return hasDoc(s, "t1", false) && s.documents[0].data.value("v") == Value(1);
    }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return write.finished; }, 20000));
    ASSERT_TRUE(write.status);
    EXPECT_EQ(write.status->code, Error::AlreadyExists);
    // A fresh one-shot read confirms the server never stored v = 2.
    EXPECT_EQ(await(document("rollback/t1").get()).value().data.value("v"), Value(1));
    registration.remove();
}

TEST_F(Listening, ListenersOnOneStreamStayIndependent)
{
    SnapshotLog open, done;
    ListenerRegistration openRegistration =
        collection("tasks").whereEqualTo("done", false).addSnapshotListener(nullptr, open.callback());
    ListenerRegistration doneRegistration =
        collection("tasks").whereEqualTo("done", true).addSnapshotListener(nullptr, done.callback());
    // Any first snapshot, even an empty one, shows each listener is live before the writes.
    ASSERT_TRUE(open.waitFor([](const QuerySnapshot &) { return true; }));
    ASSERT_TRUE(done.waitFor([](const QuerySnapshot &) { return true; }));

    mustSet("tasks/t1", {{"done", false}});
    ASSERT_TRUE(open.waitFor([](const QuerySnapshot &s) { return hasDoc(s, "t1", false); }));
    // Flipping done moves t1 out of the open query and into the done query.
    mustSet("tasks/t1", {{"done", true}});
    ASSERT_TRUE(done.waitFor([](const QuerySnapshot &s) { return hasDoc(s, "t1", false); }));
    ASSERT_TRUE(open.waitFor([](const QuerySnapshot &s) { return s.documents.isEmpty(); }));

    const QList<DocumentChange> openChanges = open.allChanges();
    // The open listener sees t1 come and go; the done listener sees only its arrival, never a
    // change for a document its query did not hold.
    ASSERT_EQ(openChanges.size(), 2);
    EXPECT_EQ(openChanges[0].type, DocumentChange::Type::Added);
    EXPECT_EQ(openChanges[1].type, DocumentChange::Type::Removed);
    const QList<DocumentChange> doneChanges = done.allChanges();
    ASSERT_EQ(doneChanges.size(), 1);
    EXPECT_EQ(doneChanges[0].type, DocumentChange::Type::Added);

    // Once removed, the open listener hears nothing more, the other goes on.
    openRegistration.remove();
    // Counted after removal; t2 matches the open query, so any callback reaching the removed
    // listener would raise this count.
    const qsizetype openSeen = open.received.size();
    mustSet("tasks/t2", {{"done", false}});
    mustSet("tasks/t3", {{"done", true}});
    // t2 is written before t3, so once the done listener shows t3 the t2 write has also gone
    // round.
    ASSERT_TRUE(done.waitFor([](const QuerySnapshot &s) { return hasDoc(s, "t3", false); }));
    EXPECT_EQ(open.received.size(), openSeen);
    doneRegistration.remove();
}

TEST_F(Listening, RemovingAListenerStopsEvenAQueuedCallback)
{
    SnapshotLog second;
    ListenerRegistration secondRegistration;
    int firstCalls = 0;
    // Both listeners get the same snapshot in one turn; the first removes the
    // second before its turn comes.
    ListenerRegistration first = collection("q").addSnapshotListener(nullptr, [&](const Result<QuerySnapshot> &r) {
        ++firstCalls;
        if (r.ok() && !r.value().documents.isEmpty())
            secondRegistration.remove();
    });
    secondRegistration = collection("q").addSnapshotListener(nullptr, second.callback());
    // Both listeners must have had their first snapshot before the write, so `before` counts a
    // settled log.
    ASSERT_TRUE(QTest::qWaitFor([&] { return firstCalls >= 1 && !second.received.isEmpty(); }, 20000));
    const qsizetype before = second.received.size();
    mustSet("q/x", {{"a", 1}});
    // Three calls of the first listener: the first snapshot, the local view of the write, then its
    // confirmation.
    ASSERT_TRUE(QTest::qWaitFor([&] { return firstCalls >= 3; }, 20000)); // local, then confirmed
    // The second listener's callback for the same snapshot was queued in the turn the first
    // listener removed it, yet it never ran.
    EXPECT_EQ(second.received.size(), before);
    EXPECT_FALSE(secondRegistration.isActive());
    first.remove();
}

TEST_F(Listening, ADestroyedContextEndsTheListener)
{
    SnapshotLog log;
    // The context object is owned here so it can be destroyed mid-test; the listener is tied to
    // its lifetime.
    auto context = std::make_unique<QObject>();
    ListenerRegistration registration = collection("ctx").addSnapshotListener(context.get(), log.callback());
    ASSERT_TRUE(log.waitFor([](const QuerySnapshot &) { return true; }));
    // Destroyed before the write, so any snapshot after this point would be one too many.
    context.reset();
    const qsizetype before = log.received.size();
    mustSet("ctx/a", {{"a", 1}});
    SnapshotLog witness; // a second listener proves the change went round
    ListenerRegistration other = collection("ctx").addSnapshotListener(nullptr, witness.callback());
    ASSERT_TRUE(witness.waitFor([](const QuerySnapshot &s) { return s.documents.size() == 1; }));
    // The witness shows the document, so the change went round, and still the ended listener got
    // nothing.
    EXPECT_EQ(log.received.size(), before);
    EXPECT_FALSE(registration.isActive());
    other.remove();
}

TEST_F(Listening, OwnWritesAnnounceOnlyTheDocumentWritten)
{
    mustSet("inbox/m1", {{"status", "open"}, {"n", 1}});
    mustSet("inbox/m2", {{"status", "open"}, {"n", 2}});
    mustSet("inbox/m3", {{"status", "open"}, {"n", 3}});
    SnapshotLog log;
    const Query open = collection("inbox").whereEqualTo("status", "open");
    ListenerRegistration registration = open.addSnapshotListener(nullptr, log.callback());
    // The server's view, not only the cache's first one.
    ASSERT_TRUE(log.waitFor([](const QuerySnapshot &s) { return s.documents.size() == 3 && !s.fromCache; }));
    // Index of the first snapshot after the server's view; only snapshots from here on are checked
    // for what they announce.
    const qsizetype first = log.received.size();

    // One document changes in place, another leaves the query; both from this client.
    // Both writes are in flight at once, as quick clicks make them.
    TrackedWrite change, leave;
    // m1 keeps status open, so it stays in the query and should be announced only as Modified.
    track(document("inbox/m1").update({{"n", 10}}), &change);
    // m2's status becomes done, taking it out of the query; it may be Removed but must never be
    // announced as Added.
    track(document("inbox/m2").set({{"status", "done"}}, SetOptions{true}), &leave);
    ASSERT_TRUE(QTest::qWaitFor([&] { return change.finished && leave.finished; }, 20000));
    ASSERT_FALSE(change.status);
    ASSERT_FALSE(leave.status);
    // Waits for the two remaining documents, nothing pending and m1 carrying the new n = 10.
    ASSERT_TRUE(log.waitFor([](const QuerySnapshot &s) {
        return s.documents.size() == 2 && !s.hasPendingWrites && s.documents[0].data.value("n") == Value(10);
    }));
    // Let any late stream traffic arrive too.
    QTest::qWait(1500);

    // m3 is never written, so any change naming it in these snapshots means an untouched document
    // was announced.
    for (qsizetype i = first; i < log.received.size(); ++i) {
        ASSERT_TRUE(log.received[i].ok());
        for (const DocumentChange &change : log.received[i].value().changes) {
            EXPECT_NE(change.document.id, QStringLiteral("m3"))
                << "an untouched document was announced as " << int(change.type) << " in snapshot " << i;
            if (change.document.id == QStringLiteral("m1")) {
                EXPECT_EQ(change.type, DocumentChange::Type::Modified);
            }
            if (change.document.id == QStringLiteral("m2")) {
                EXPECT_NE(change.type, DocumentChange::Type::Added);
            }
        }
    }
    registration.remove();
}

TEST_F(Listening, AWriteRightAfterSeedingAnnouncesOnlyItsDocument)
{
    SnapshotLog log;
    // The query is built before the seeding writes, and the listener is attached only after them.
    const Query open = collection("seeded").whereEqualTo("status", "open").orderBy("at", true);
    // The at values put older below newer and arrived above both; closed has status done and never
    // matches.
    mustSet("seeded/older", {{"status", "open"}, {"at", Timestamp{1773000000, 0}}});
    mustSet("seeded/newer", {{"status", "open"}, {"at", Timestamp{1773003600, 0}}});
    mustSet("seeded/closed", {{"status", "done"}, {"at", Timestamp{1773003600, 0}}});
    ListenerRegistration registration = open.addSnapshotListener(nullptr, log.callback());
    ASSERT_TRUE(log.waitFor([](const QuerySnapshot &s) { return s.documents.size() == 2 && !s.fromCache; }));
    const qsizetype first = log.received.size();

    mustSet("seeded/arrived", {{"status", "open"}, {"at", Timestamp{1773007200, 0}}});
    // arrived has the largest at, so it joins the result and is the only document the first write
    // announces.
    ASSERT_TRUE(log.waitFor([](const QuerySnapshot &s) { return s.documents.size() == 3 && !s.hasPendingWrites; }));
    // older keeps the same at and only gains body; being lowest, it stays last in the high-to-low
    // order, which 275 checks.
    mustSet("seeded/older", {{"status", "open"}, {"at", Timestamp{1773000000, 0}}, {"body", "edited"}});
    ASSERT_TRUE(log.waitFor([](const QuerySnapshot &s) {
        return s.documents.size() == 3 && !s.hasPendingWrites && s.documents.last().data.contains("body");
    }));
    QTest::qWait(1500);

    // Across all snapshots after the server's view there must be exactly one Added (arrived), no
    // Removed, and newer never named.
    int arrivals = 0;
    for (qsizetype i = first; i < log.received.size(); ++i) {
        ASSERT_TRUE(log.received[i].ok());
        for (const DocumentChange &change : log.received[i].value().changes) {
            EXPECT_NE(change.document.id, QStringLiteral("newer")) << "untouched, yet announced as " << int(change.type);
            EXPECT_NE(change.type, DocumentChange::Type::Removed) << change.document.id.toStdString();
            arrivals += change.type == DocumentChange::Type::Added;
        }
    }
    EXPECT_EQ(arrivals, 1);
    registration.remove();
}

TEST_F(Listening, AResultSentAgainAfterEachChangeShowsWhatAWholeReadDoes)
{
    // Tasks as the app writes them, under its four equality filters. The
    // emulator answers each change with the whole result again: every
    // document but the changed one comes as the client holds it.
    const auto task = [](const QString &text, int order, bool done) {
        // The three arg calls fill done, text and order: task("text 3", 7, false) gives text "text
        // 3", order 7 and done false.
        return QStringLiteral(R"({"ownerId":"U","year":2026,"quarter":4,"done":%1,"text":"%2","order":%3})")
            .arg(done ? "true" : "false", text)
            .arg(order);
    };
    // Six tasks t0 to t5, each with order equal to its number and done false, all matching the
    // query below.
    for (int i = 0; i < 6; ++i)
        runNode({"set", QStringLiteral("again/t%1").arg(i), task(QStringLiteral("text %1").arg(i), i, false)});
    const Query open = collection("again")
                           .whereEqualTo("ownerId", "U")
                           .whereEqualTo("year", 2026)
                           .whereEqualTo("quarter", 4)
                           .whereEqualTo("done", false);
    SnapshotLog log;
    ListenerRegistration registration = open.addSnapshotListener(nullptr, log.callback());
    // Waits for the server's view of all six before any edit, so each edit is compared against a
    // settled listener.
    ASSERT_TRUE(log.waitFor([](const QuerySnapshot &s) { return s.documents.size() == 6 && !s.fromCache; }));

    // By another client, so each comes from the server; most keep the
    // message's size, so only its bytes tell it from the copy held.
    const struct
    {
        // Printed by SCOPED_TRACE, so a failure names the edit that caused it.
        const char *name;
        QString path;
        QString document;
    } edits[] = {
        {"one text changed, the same length", "again/t2", task("TEXT 2", 2, false)},
        {"one number changed, the same size", "again/t3", task("text 3", 7, false)},
        {"two texts swapped", "again/t4", task("text 5", 4, false)},
        {"the other of the two", "again/t5", task("text 4", 5, false)},
        {"one leaves the query", "again/t1", task("text 1", 1, true)},
        {"one comes into it", "again/t9", task("text 9", 9, false)},
        {"one changed back", "again/t2", task("text 2", 2, false)},
        {"one that left comes back", "again/t1", task("text 1", 1, false)},
    };
    // Each edit is checked against a one-shot read taken right after it; the listener must reach
    // exactly those documents with nothing pending.
    for (const auto &edit : edits) {
        SCOPED_TRACE(edit.name);
        runNode({"set", edit.path, edit.document});
        const Result<QuerySnapshot> whole = await(open.get());
        ASSERT_TRUE(whole.ok());
        const QList<DocumentSnapshot> expected = whole.value().documents;
        // On a match the next edit runs; otherwise both the shown and the read id/text lists are
        // reported and the loop goes on.
        if (log.waitFor([&](const QuerySnapshot &s) { return !s.hasPendingWrites && s.documents == expected; }))
            continue;
        QStringList shown, read;
        for (const DocumentSnapshot &document : log.received.last().value().documents)
            shown << document.id + QLatin1Char(' ') + document.data.value("text").toString();
        for (const DocumentSnapshot &document : expected)
            read << document.id + QLatin1Char(' ') + document.data.value("text").toString();
        ADD_FAILURE() << "the listener shows " << shown.join(", ").toStdString() << "; a whole read "
                      << read.join(", ").toStdString();
    }
    registration.remove();
}

TEST_F(Listening, DocumentsSentAgainToAListenerThatHeldNoneOfThemShowWhatAWholeReadDoes)
{
    // Another listener keeps the stream, and with it what the stream has
    // sent, while the first listener of these documents goes and a second
    // one, on a query the cache has never held, takes them again: the
    // server sends them byte for byte as before, to a target that holds none.
    SnapshotLog keep, first, second;
    // This listener on another collection keeps the stream open through the whole test, while the
    // others come and go.
    ListenerRegistration keepRegistration = collection("elsewhere").addSnapshotListener(nullptr, keep.callback());
    ASSERT_TRUE(keep.waitFor([](const QuerySnapshot &s) { return !s.fromCache; }));
    const QString task = QStringLiteral(R"({"ownerId":"U","done":false,"text":"%1"})");
    for (int i = 0; i < 3; ++i)
        runNode({"set", QStringLiteral("back/b%1").arg(i), task.arg(i)});
    ListenerRegistration firstRegistration =
        collection("back").whereEqualTo("done", false).addSnapshotListener(nullptr, first.callback());
    // The first listener on these documents must have had the server's view of all three before it
    // is removed.
    ASSERT_TRUE(first.waitFor([](const QuerySnapshot &s) { return s.documents.size() == 3 && !s.fromCache; }));
    firstRegistration.remove();

    // Filtering on ownerId rather than done makes a query the first listener never used, so no
    // target holds these documents for it.
    const Query owned = collection("back").whereEqualTo("ownerId", "U");
    ListenerRegistration secondRegistration = owned.addSnapshotListener(nullptr, second.callback());
    // Compares the second listener's latest server snapshot with a fresh one-shot read of the same
    // query.
    const auto showsAWholeRead = [&](const char *when) {
        SCOPED_TRACE(when);
        const Result<QuerySnapshot> whole = await(owned.get());
        ASSERT_TRUE(whole.ok());
        ASSERT_EQ(whole.value().documents.size(), 3);
        const QList<DocumentSnapshot> expected = whole.value().documents;
        EXPECT_TRUE(second.waitFor([&](const QuerySnapshot &s) { return !s.fromCache && s.documents == expected; }));
    };
    showsAWholeRead("taken again");
    // Changing b1 checks that the listener keeps matching a whole read after an ordinary change
    // too.
    runNode({"set", "back/b1", task.arg("changed")});
    showsAWholeRead("after a change");
    secondRegistration.remove();
    keepRegistration.remove();
}
