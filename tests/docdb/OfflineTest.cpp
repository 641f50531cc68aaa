// The offline store against the emulator: writes made while the service is
// away survive the app quitting or being killed and land once; listeners and
// reads answer from the cache at once and then from the server; a listen
// resumes where it was; a file that cannot be used is rebuilt.
#include "LocalWarnings.h"
#include "OfflineDatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>


using namespace docdb;
using Offline = OfflineDatabase;

namespace {

// Collects what a listener delivers.
struct Snapshots
{
    // Snapshots are kept in delivery order: the tests read first() as the opening cache view and
    // last() as the latest view.
    QList<QuerySnapshot> received;
    QList<Error> errors;
    ListenerRegistration listen(const Query &query)
    {
        return query.addSnapshotListener(nullptr, [this](const Result<QuerySnapshot> &result) {
            if (result.ok())
                received.append(result.value());
            else
                errors.append(result.error());
        });
    }
    // A snapshot with these ids came, from the server or from the cache.
    bool sawFromServer(const QStringList &ids) const { return saw(ids, false); }
    // The ids are compared as an ordered list, so the expected ids must be given in the order the
    // snapshot lists them.
    bool saw(const QStringList &expected, bool fromCache) const
    {
        for (const QuerySnapshot &snapshot : received)
            if (snapshot.fromCache == fromCache && ids(snapshot) == expected)
                return true;
        return false;
    }
};

} // namespace

TEST_F(Offline, AWriteMadeOfflineOutlivesTheAppAndLandsOnce)
{
    // The relay is cut, so nothing reaches the emulator until goOnline().
    goOffline();
    TrackedWrite write;
    track(document("tasks/a").set({{"title", "a"}, {"at", ServerTimestamp{}}}), &write);
    // In the file as soon as the call returned; the app quits before sending it.
    EXPECT_EQ(pendingWrites(storeFile()), 1);
    // The wait shows that the write stays unanswered while the service is away.
    QTest::qWait(300);
    EXPECT_FALSE(write.finished);
    // Resetting the instance ends the call with Cancelled but leaves its batch in the store file.
    restart();
    // This run's call ends; the write itself waits in the file.
    ASSERT_TRUE(write.finished);
    ASSERT_TRUE(write.status);
    EXPECT_EQ(write.status->code, Error::Cancelled);
    EXPECT_EQ(pendingWrites(storeFile()), 1);

    goOnline();
    // A fresh instance reads the pending batch from the same file and sends it.
    db(); // the app starts again
    ASSERT_TRUE(QTest::qWaitFor([&] { return !serverDocument("tasks/a").isEmpty(); }, 30000)) << "the write was not sent";
    // The batch leaves the file only after the server has taken it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return pendingWrites(storeFile()) == 0; }, 10000)) << "the write stayed queued";
    // A later write lands after anything still queued before it.
    mustSet("tasks/later", {{"n", 1}});
    restart();
    mustSet("tasks/last", {{"n", 1}});

    // One commit: the document was never written again after its creation.
    const QJsonObject landed = serverDocument("tasks/a");
    // Equal create and update times show one commit; a resend after a restart would move
    // updateTime.
    EXPECT_EQ(landed.value("createTime"), landed.value("updateTime"));
    EXPECT_EQ(landed.value("fields").toObject().value("title").toObject().value("stringValue"), "a");
}

TEST_F(Offline, AWriteMadeOfflineOutlivesAKilledProcessAndLandsOnce)
{
    QProcess writer;
    writer.setProcessChannelMode(QProcess::MergedChannels);
    // The helper is given the project and this test's folder and must end by crashing, so the
    // write it queued is left in the file without a clean shutdown.
    writer.start(QStringLiteral(MIRVON_OFFLINE_WRITER), {project, folder.path()});
    ASSERT_TRUE(writer.waitForFinished(60000)) << "the writer did not end";
    // The channels are merged, so a wrong exit status shows all of the helper's output.
    ASSERT_EQ(writer.exitStatus(), QProcess::CrashExit) << writer.readAll().toStdString();
    EXPECT_EQ(pendingWrites(storeFile()), 1);

    db();
    // A listener of the restarted app sees the write as the server's, with nothing pending.
    Snapshots listened;
    ListenerRegistration registration = listened.listen(collection("tasks"));
    // Synced means the latest snapshot is the server's, has no pending writes and holds the
    // document the helper wrote.
    const auto synced = [&] {
        return !listened.received.isEmpty() && !listened.received.last().fromCache
            && !listened.received.last().hasPendingWrites && ids(listened.received.last()).contains("killed");
    };
    ASSERT_TRUE(QTest::qWaitFor(synced, 40000))
        << "the listener reached no synced view; snapshots: " << listened.received.size()
        << (listened.received.isEmpty() ? "" : listened.received.last().fromCache ? ", the last from the cache" : "")
        << (listened.received.isEmpty() || !listened.received.last().hasPendingWrites ? "" : ", with pending writes")
        << "; on the server: " << !serverDocument("tasks/killed").isEmpty();
    EXPECT_TRUE(listened.errors.isEmpty());
    registration.remove();
    ASSERT_TRUE(QTest::qWaitFor([&] { return pendingWrites(storeFile()) == 0; }, 10000));
    mustSet("tasks/later", {{"n", 1}});
    const QJsonObject landed = serverDocument("tasks/killed");
    // The write that survived the crash was committed once, not replayed.
    EXPECT_EQ(landed.value("createTime"), landed.value("updateTime"));
}

TEST_F(Offline, WritesMadeAfterTheStoreFolderWasRemovedOutliveTheAppAndLandOnce)
{
    goOffline();
    // Counting starts after goOffline, so only warnings from the writes and the folder removal are
    // seen.
    LocalWarnings warnings;
    const QStringList ids{"before", "after-1", "after-2"};
    QList<std::shared_ptr<TrackedWrite>> writes;
    for (const QString &id : ids) {
        if (id == "after-1") {
            // The whole folder holding the store file goes away between the first and second
            // writes.
            ASSERT_TRUE(QFileInfo(storeFile()).dir().removeRecursively());
        }
        writes.append(std::make_shared<TrackedWrite>());
        track(document("tasks/" + id).set({{"title", id}}), writes.last());
    }
    // The file is there again, with every write still pending, and the
    // member's log says so once.
    EXPECT_EQ(pendingWrites(storeFile()), 3);
    // A single warning, although two writes followed the removal.
    EXPECT_EQ(warnings.count(), 1);
    restart();

    goOnline();
    db();
    for (const QString &id : ids)
        ASSERT_TRUE(QTest::qWaitFor([&] { return !serverDocument("tasks/" + id).isEmpty(); }, 30000))
            << id.toStdString() << " was not sent";
    ASSERT_TRUE(QTest::qWaitFor([&] { return pendingWrites(storeFile()) == 0; }, 10000)) << "writes stayed queued";
    for (const QString &id : ids) {
        const QJsonObject landed = serverDocument("tasks/" + id);
        // Each document was created once, so no write was sent twice.
        EXPECT_EQ(landed.value("createTime"), landed.value("updateTime")) << id.toStdString() << " was written twice";
    }
}

TEST_F(Offline, ASecondDatabaseOnTheSameFileAnswersEveryWriteOnClose)
{
    goOffline();
    // The tracker is shared so that it outlives this lambda until the write is answered.
    const auto write = [](const DocumentReference &document) {
        auto tracked = std::make_shared<TrackedWrite>();
        track(document.set({{"n", 1}}), tracked);
        return tracked;
    };
    QList<std::shared_ptr<TrackedWrite>> kept, dropped;
    // This write through the default instance opens the file first, so the second database cannot
    // hold it.
    kept.append(write(document("tasks/first-0"))); // the first database holds the file
    LocalWarnings warnings;
    // Same config and same data folder as the default instance.
    auto second = std::make_unique<Database>(AppConfig::current());
    // The writes alternate between the two databases, so both are in use at the same time.
    for (int i = 0; i < 3; ++i) {
        dropped.append(write(second->document(QStringLiteral("tasks/second-%1").arg(i)).value()));
        kept.append(write(document(QStringLiteral("tasks/first-%1").arg(i + 1))));
    }
    EXPECT_EQ(warnings.count(), 1) << "the second database did not say it keeps writes in memory only";
    QTest::qWait(300);
    for (const auto &w : std::as_const(dropped))
        EXPECT_FALSE(w->finished);

    // Destroying the second database ends each of its in-memory writes with Cancelled.
    second.reset();
    for (const auto &w : std::as_const(dropped)) {
        ASSERT_TRUE(w->finished) << "a write held in memory was dropped without an answer";
        ASSERT_TRUE(w->status);
        EXPECT_EQ(w->status->code, Error::Cancelled);
        EXPECT_TRUE(w->status->description.contains("before the write was sent")) << w->status->description.toStdString();
    }
    // The kept writes end with a description saying they wait for the next start; first-0 to
    // first-3 make the 4 expected in the file.
    restart();
    for (const auto &w : std::as_const(kept)) {
        ASSERT_TRUE(w->finished);
        ASSERT_TRUE(w->status);
        EXPECT_TRUE(w->status->description.contains("sent at the next start")) << w->status->description.toStdString();
    }
    EXPECT_EQ(pendingWrites(storeFile()), 4);

    goOnline();
    db();
    ASSERT_TRUE(QTest::qWaitFor([&] { return pendingWrites(storeFile()) == 0; }, 30000)) << "the kept writes were not sent";
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(serverDocument(QStringLiteral("tasks/first-%1").arg(i)).isEmpty()) << i;
    // The second database's writes were never stored, so none reached the server.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(serverDocument(QStringLiteral("tasks/second-%1").arg(i)).isEmpty()) << i;
}

TEST_F(Offline, AListenerStartsFromTheCacheThenTakesTheServersView)
{
    mustSet("tasks/a", {{"open", true}});
    mustSet("tasks/b", {{"open", true}});
    {
        Snapshots first;
        ListenerRegistration registration = first.listen(collection("tasks").whereEqualTo("open", true));
        // The first listener puts a, b and the query into the cache.
        ASSERT_TRUE(QTest::qWaitFor([&] { return first.sawFromServer({"a", "b"}); }, 20000));
        registration.remove();
    }
    restart();
    goOffline();
    // These changes are made outside this client while it is cut off, so only the server sees
    // them: c added and a deleted.
    runNode({"set", "tasks/c", R"({"open": true})"});
    runNode({"delete", "tasks/a"});

    Snapshots second;
    ListenerRegistration registration = second.listen(collection("tasks").whereEqualTo("open", true));
    // From the cache while the service is still away.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !second.received.isEmpty(); }, 5000)) << "nothing came from the cache";
    EXPECT_TRUE(second.received.first().fromCache);
    // The cache still gives the view from before: a and b.
    EXPECT_EQ(ids(second.received.first()), QStringList({"a", "b"}));

    goOnline();
    // The server's view has a gone and c added.
    ASSERT_TRUE(QTest::qWaitFor([&] { return second.sawFromServer({"b", "c"}); }, 30000)) << "the server's view did not come";
    EXPECT_FALSE(second.received.last().fromCache);
    EXPECT_TRUE(second.errors.isEmpty());
}

TEST_F(Offline, AListenerStartingFromTheCacheShowsThePendingWritesOverIt)
{
    mustSet("tasks/a", {{"open", true}, {"n", 1}});
    mustSet("tasks/b", {{"open", true}, {"n", 2}});
    mustSet("tasks/c", {{"open", true}, {"n", 3}});
    // e does not match the query, so the listener does not see it at first.
    mustSet("tasks/e", {{"open", false}, {"n", 5}});
    {
        Snapshots first;
        ListenerRegistration registration = first.listen(collection("tasks").whereEqualTo("open", true));
        ASSERT_TRUE(QTest::qWaitFor([&] { return first.sawFromServer({"a", "b", "c"}); }, 20000));
        registration.remove();
    }
    // Reading e caches it, although no listened query holds it.
    ASSERT_TRUE(await(document("tasks/e").get()).ok()); // cached, in no listened query
    restart();
    goOffline();
    // Written before the listener starts: over a document its target holds,
    // removing one, over a cached document outside it, and a new one.
    TrackedWrite writes[4];
    track(document("tasks/a").update({{"n", 10}}), &writes[0]);
    track(document("tasks/b").remove(), &writes[1]);
    track(document("tasks/e").update({{"open", true}}), &writes[2]);
    track(document("tasks/f").set({{"open", true}, {"n", 6}}), &writes[3]);

    Snapshots second;
    ListenerRegistration registration = second.listen(collection("tasks").whereEqualTo("open", true));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !second.received.isEmpty(); }, 5000)) << "nothing came from the cache";
    const QuerySnapshot &start = second.received.first();
    EXPECT_TRUE(start.fromCache);
    EXPECT_TRUE(start.hasPendingWrites);
    // b is gone, e now matches because of its pending update, and f is new; the ids come out
    // sorted.
    ASSERT_EQ(ids(start), QStringList({"a", "c", "e", "f"}));
    EXPECT_TRUE(hasDoc(start, "a", true));
    EXPECT_TRUE(hasDoc(start, "c", false));
    EXPECT_TRUE(hasDoc(start, "e", true));
    EXPECT_TRUE(hasDoc(start, "f", true));
    // a shows its pending n of 10; e keeps its cached n of 5, since its update changed only open.
    EXPECT_EQ(start.documents[0].data.value("n"), Value(10));
    EXPECT_EQ(start.documents[2].data.value("n"), Value(5));
    // The first snapshot adds all four documents.
    EXPECT_EQ(start.changes.size(), 4);

    goOnline();
    ASSERT_TRUE(QTest::qWaitFor([&] { return std::all_of(std::begin(writes), std::end(writes), [](const TrackedWrite &w) { return w.finished; }); }, 30000));
    for (const TrackedWrite &write : writes)
        EXPECT_FALSE(write.status);
    // After the acknowledgements the same four ids come back as the server's view.
    ASSERT_TRUE(QTest::qWaitFor([&] { return second.sawFromServer({"a", "c", "e", "f"}); }, 20000));
}

TEST_F(Offline, ARestartResumesTheListenWithItsStoredToken)
{
    mustSet("tasks/a", {{"open", true}});
    {
        Snapshots first;
        ListenerRegistration registration = first.listen(collection("tasks").whereEqualTo("open", true));
        ASSERT_TRUE(QTest::qWaitFor([&] { return first.sawFromServer({"a"}); }, 20000));
        registration.remove();
    }
    restart();
    // The file is read after restart(), so it holds what the previous instance left.
    std::string token;
    {
        std::unique_ptr<local::Persistence> store = local::Persistence::open(storeFile());
        ASSERT_TRUE(store);
        store->run(local::Persistence::Access::Read, [&] {
            // Only one query was listened to in this test, so the token kept here is its token.
            for (const local::TargetData &target : store->targets().all())
                token = target.resumeToken;
        });
    }
    ASSERT_FALSE(token.empty()) << "no resume token was kept";

    // The relay's record is cleared so that it holds only what the new listen sends.
    relay.clearSent();
    runNode({"set", "tasks/b", R"({"open": true})"});
    Snapshots second;
    ListenerRegistration registration = second.listen(collection("tasks").whereEqualTo("open", true));
    // The resumed listen still shows the whole result, old and new.
    ASSERT_TRUE(QTest::qWaitFor([&] { return second.sawFromServer({"a", "b"}); }, 20000));
    // The stored token's bytes appearing in the outgoing traffic show the listen was resumed
    // rather than started fresh.
    EXPECT_TRUE(relay.sent().contains(QByteArray::fromStdString(token))) << "the listen did not resume";
}

TEST_F(Offline, OneShotReadsAnswerFromTheCacheWhileTheServiceIsAway)
{
    mustSet("tasks/a", {{"open", true}, {"n", 1}});
    mustSet("tasks/b", {{"open", false}, {"n", 2}});
    // These reads fill the cache with document a and with the result of the open == false query.
    ASSERT_TRUE(await(document("tasks/a").get()).ok());
    ASSERT_TRUE(await(collection("tasks").whereEqualTo("open", false).get()).ok());
    restart();
    goOffline();

    Result<DocumentSnapshot> a = await(document("tasks/a").get());
    ASSERT_TRUE(a.ok()) << a.error().description.toStdString();
    EXPECT_TRUE(a.value().exists);
    EXPECT_EQ(a.value().data.value("n"), Value(1));
    Result<QuerySnapshot> closed = await(collection("tasks").whereEqualTo("open", false).get());
    ASSERT_TRUE(closed.ok()) << closed.error().description.toStdString();
    // The query result is answered from the cache, not from the server.
    EXPECT_TRUE(closed.value().fromCache);
    EXPECT_EQ(ids(closed.value()), QStringList{"b"});
    // What was never read cannot be answered.
    Result<DocumentSnapshot> unknown = await(document("tasks/unknown").get());
    ASSERT_FALSE(unknown.ok());
    // A document never read has nothing cached, so the read fails with Unavailable while offline.
    EXPECT_EQ(unknown.error().code, Error::Unavailable);
}

TEST_F(Offline, AnUpdateOfAnyCachedDocumentShowsAtOnce)
{
    mustSet("tasks/a", {{"open", false}, {"title", "a"}});
    // a is cached, but it does not match the query listened to below.
    ASSERT_TRUE(await(document("tasks/a").get()).ok()); // cached, but in no listened query
    Snapshots open;
    ListenerRegistration registration = open.listen(collection("tasks").whereEqualTo("open", true));
    // The listener starts with an empty view from the server.
    ASSERT_TRUE(QTest::qWaitFor([&] { return open.sawFromServer({}); }, 20000));
    goOffline();

    TrackedWrite write;
    // The update is applied over the cached a, which makes it match the query.
    track(document("tasks/a").update({{"open", true}}), &write);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !open.received.isEmpty() && ids(open.received.last()) == QStringList{"a"}; }, 5000))
        << "the update of a cached document did not show";
    EXPECT_TRUE(hasDoc(open.received.last(), "a", true));
    // title comes from the cached document, since the update carried only open.
    EXPECT_EQ(open.received.last().documents.value(0).data.value("title"), Value("a"));

    goOnline();
    ASSERT_TRUE(QTest::qWaitFor([&] { return write.finished; }, 30000));
    EXPECT_FALSE(write.status);
    // Once the server takes the write, a no longer shows a pending write.
    ASSERT_TRUE(QTest::qWaitFor([&] { return hasDoc(open.received.last(), "a", false); }, 20000));
}

TEST_F(Offline, AnUnusableStoreFileIsRebuiltAndTheAppWorks)
{
    // A file from an earlier run: a cached query and a write still pending.
    const auto earlierRun = [this](const QString &caseFolder) {
        // Settings point at the case's folder and the instance is restarted, so the earlier run's
        // file is made there.
        Settings settings;
        settings.dataFolder = caseFolder;
        Settings::set(settings);
        restart();
        Snapshots cached;
        ListenerRegistration registration = cached.listen(collection("tasks").whereEqualTo("n", 1));
        EXPECT_TRUE(QTest::qWaitFor([&] { return cached.sawFromServer({"a"}); }, 20000));
        registration.remove();
        goOffline();
        TrackedWrite write;
        // Queued offline, then left in the file by the restart; goOnline() lets the next instance
        // reach the server.
        track(document("tasks/pending").set({{"n", 3}}), &write);
        restart();
        goOnline();
    };
    // The whole file is read, changed in memory, then written back in place after truncating it.
    const auto spoil = [](const QString &file, const std::function<void(QByteArray &)> &change) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        QByteArray bytes = f.readAll();
        change(bytes);
        f.resize(0);
        f.write(bytes);
    };
    const struct
    {
        const char *name;
        std::function<void(const QString &folder, const QString &file)> make;
    } cases[] = {
        {"not a database", [&](const QString &, const QString &file) {
             QDir().mkpath(QFileInfo(file).absolutePath());
             QFile f(file);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             // 10000 bytes that do not form a database file.
             f.write(QByteArray(10000, '\x42'));
         }},
        {"cut short", [&](const QString &caseFolder, const QString &file) {
             earlierRun(caseFolder);
             // Only the first third of the file is kept.
             spoil(file, [](QByteArray &bytes) { bytes.truncate(bytes.size() / 3); });
         }},
        {"emptied", [&](const QString &caseFolder, const QString &file) {
             earlierRun(caseFolder);
             ASSERT_TRUE(QFile::resize(file, 0));
         }},
        {"from a newer version", [&](const QString &caseFolder, const QString &file) {
             earlierRun(caseFolder);
             std::unique_ptr<local::Persistence> store = local::Persistence::open(file);
             ASSERT_TRUE(store);
             // Sets SQLite's user_version to 99, which this case treats as a format newer than the
             // store reads.
             store->database().exec("PRAGMA user_version = 99");
         }},
    };
    // Made before the cases, so each earlier run's listener sees {"a"} from the server.
    mustSet("tasks/a", {{"n", 1}});
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own folder, named after the case, inside the test folder.
        const QString caseFolder = folder.filePath(QString::fromLatin1(c.name));
        const QString file = local::Persistence::filePath(caseFolder, project, {});
        c.make(caseFolder, file);
        Settings settings;
        settings.dataFolder = caseFolder;
        Settings::set(settings);
        restart();

        // Counting starts after the restart, so one warning is expected per case.
        LocalWarnings warnings;
        Snapshots listened;
        ListenerRegistration registration = listened.listen(collection("tasks"));
        const auto serverView = [&] {
            return !listened.received.isEmpty() && !listened.received.last().fromCache && !listened.received.last().hasPendingWrites;
        };
        ASSERT_TRUE(QTest::qWaitFor(serverView, 20000)) << "the listener got no view from the server";
        // For example, "cut short" gives the document id "cut-short".
        const QString written = QString::fromLatin1(c.name).replace(' ', '-');
        mustSet("tasks/" + written, {{"n", 2}});
        ASSERT_TRUE(QTest::qWaitFor([&] { return serverView() && ids(listened.received.last()).contains(written); }, 20000))
            << "the write did not show as the server's; the last snapshot held " << ids(listened.received.last()).join(' ').toStdString()
            << (listened.received.last().fromCache ? ", from the cache" : "")
            << (listened.received.last().hasPendingWrites ? ", with pending writes" : "");
        EXPECT_EQ(warnings.count(), 1);
        // The unusable file is kept beside the new one under the ".unreadable" suffix.
        EXPECT_TRUE(QFile::exists(file + ".unreadable"));
        registration.remove();
    }
}

TEST_F(Offline, TheSizeCapCollectsOnlyWhatNobodyNeeds)
{
    Settings settings = Settings::current();
    // A cap of one byte means everything that may be collected is collected.
    settings.cacheSizeBytes = 1; // everything that may go, goes
    Settings::set(settings);
    // The restart makes a new instance with this cap.
    restart();
    mustSet("tasks/listened", {{"open", true}});
    mustSet("tasks/edited", {{"open", true}});
    mustSet("tasks/stray", {{"open", false}});
    mustSet("notes/kept", {{"text", "k"}});

    Snapshots tasks, notes;
    ListenerRegistration tasksRegistration = tasks.listen(collection("tasks").whereEqualTo("open", true));
    ListenerRegistration notesRegistration = notes.listen(collection("notes"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return tasks.sawFromServer({"edited", "listened"}) && notes.sawFromServer({"kept"}); }, 20000));
    // stray is cached only through this read, and no listened query holds it.
    ASSERT_TRUE(await(document("tasks/stray").get()).ok());
    goOffline();
    TrackedWrite write;
    track(document("tasks/edited").update({{"note", "x"}}), &write);
    // Nobody needs the open tasks' query any more, except the pending write.
    tasksRegistration.remove();

    const auto cached = [this](const QString &path) {
        std::unique_ptr<local::Persistence> store = local::Persistence::open(storeFile());
        std::optional<DocumentSnapshot> found;
        if (store)
            store->run(local::Persistence::Access::Read, [&] { found = store->documents().get(path); });
        return found.has_value();
    };
    // stray (only read once) and listened (its query no longer listened) are both collected.
    EXPECT_FALSE(cached("tasks/stray"));
    EXPECT_FALSE(cached("tasks/listened"));
    // edited stays because its write is still pending, and notes/kept stays because its query is
    // still listened to.
    EXPECT_TRUE(cached("tasks/edited")) << "the pending write's document was collected";
    EXPECT_TRUE(cached("notes/kept")) << "a listened query's document was collected";

    goOnline();
    ASSERT_TRUE(QTest::qWaitFor([&] { return write.finished; }, 30000));
    EXPECT_FALSE(write.status);
}
