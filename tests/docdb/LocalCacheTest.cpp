// What the store file keeps between runs: the server's documents, the
// listened queries, and the size cap's collection of what nobody needs.
#include "LocalStoreFixture.h"
#include "ValuePrinting.h"

#include <core/RemoteDocuments.h>
#include <local/LocalStore.h>
#include <local/LruGarbageCollector.h>
#include <remote/RemoteEvent.h>

#include <algorithm>

using namespace docdb;
using Access = local::Persistence::Access;
using DocDbLocalCache = LocalStoreFixture;

namespace {

// Builds a query on orgs/o1/tasks with one equality filter; a different field or value gives a
// different shape and, below, a different target.
model::QueryShape tasksWhere(const QString &field, const Value &value)
{
    model::QueryShape shape;
    // The dereference relies on this fixed path parsing.
    shape.collection = *model::ResourcePath::parse("orgs/o1/tasks");
    shape.filters = {{field, model::FieldFilter::Op::Equal, value}};
    return shape;
}

// Sorts a copy, so the comparison does not depend on the order collection() returns.
QStringList sorted(QStringList list)
{
    std::sort(list.begin(), list.end());
    return list;
}

} // namespace

TEST_F(DocDbLocalCache, DocumentCacheKeepsTheLatestReadOfEachDocument)
{
    {
        // The store is written inside this block and destroyed before the second open, so
        // everything read below came from the file.
        std::unique_ptr<local::Persistence> store = open();
        ASSERT_TRUE(store);
        ASSERT_TRUE(store->run(Access::Write, [&] {
            local::RemoteDocumentCache &documents = store->documents();
            // The second argument of add is the read time; a later add of the same path with an
            // older read time must leave the stored one in place.
            documents.add(document("orgs/o1/tasks/a", {{"v", 1}}, {5, 1}), {10, 0});
            documents.add(document("orgs/o1/tasks/b", {{"v", 1}}), {10, 0});
            documents.add(document("orgs/o1/tasks/a/notes/n", {{"v", 1}}), {10, 0});
            documents.add(document("orgs/o2/tasks/c", {{"v", 1}}), {10, 0});
            // A snapshot with only its path set records a document known to be missing: get
            // returns it with exists false, while collection leaves it out.
            DocumentSnapshot missing;
            missing.path = "orgs/o1/tasks/gone";
            documents.add(missing, {10, 0});
            // An older read of b does not replace the newer one; a newer one does.
            documents.add(document("orgs/o1/tasks/b", {{"v", 0}}), {9, 0});
            documents.add(document("orgs/o1/tasks/a", {{"v", 2}}, {6, 0}), {11, 0});
            // Added and removed in the same transaction, so get must find nothing for it.
            documents.add(document("orgs/o1/tasks/removed", {{"v", 1}}), {10, 0});
            documents.remove("orgs/o1/tasks/removed");
        }));
    }
    std::unique_ptr<local::Persistence> store = open();
    ASSERT_TRUE(store);
    store->run(Access::Read, [&] {
        local::RemoteDocumentCache &documents = store->documents();
        QStringList paths;
        // Only direct, existing children of orgs/o1/tasks are returned: notes/n under a, o2's c
        // and the missing gone are all left out.
        for (const DocumentSnapshot &d : documents.collection(*model::ResourcePath::parse("orgs/o1/tasks")))
            paths << d.path;
        EXPECT_EQ(sorted(paths), (QStringList{"orgs/o1/tasks/a", "orgs/o1/tasks/b"}));

        const std::optional<DocumentSnapshot> a = documents.get("orgs/o1/tasks/a");
        ASSERT_TRUE(a);
        // a holds the read at {11, 0} with v = 2, replacing the one at {10, 0}.
        EXPECT_EQ(*a, document("orgs/o1/tasks/a", {{"v", 2}}, {6, 0}));
        // b keeps v = 1, since the v = 0 read at {9, 0} was older than {10, 0}.
        EXPECT_EQ(documents.get("orgs/o1/tasks/b")->data.value("v"), Value(1));
        const std::optional<DocumentSnapshot> gone = documents.get("orgs/o1/tasks/gone");
        ASSERT_TRUE(gone);
        EXPECT_FALSE(gone->exists);
        EXPECT_FALSE(documents.get("orgs/o1/tasks/removed"));
        EXPECT_FALSE(documents.get("orgs/o1/tasks/never"));
    });
    // The size counted at start is what the documents left take.
    const qint64 counted = store->documents().byteSize();
    store->run(Access::Write, [&] {
        for (const char *path : {"orgs/o1/tasks/a", "orgs/o1/tasks/b", "orgs/o1/tasks/a/notes/n", "orgs/o2/tasks/c",
                                 "orgs/o1/tasks/gone"})
            store->documents().remove(path);
    });
    // Removing every remaining entry, missing one included, brings the size to exactly 0, so the
    // size counted on opening matched what was stored.
    EXPECT_GT(counted, 0);
    EXPECT_EQ(store->documents().byteSize(), 0);
}

TEST_F(DocDbLocalCache, TargetsAreFoundByTheirExactQueryAcrossRuns)
{
    // Array values describe alike in canonical ids; the targets must not.
    const model::QueryShape one = tasksWhere("tags", Array{"a"});
    // Equal but for the array value, so a target lookup by canonical id alone would confuse the
    // two.
    const model::QueryShape other = tasksWhere("tags", Array{"b"});
    qint64 oneId = 0;
    {
        std::unique_ptr<local::Persistence> store = open();
        ASSERT_TRUE(store);
        store->run(Access::Write, [&] {
            local::TargetData target = store->targets().allocate(one);
            oneId = target.targetId;
            // The token holds a NUL byte; built with length 6, it checks that storage keeps every
            // byte past it.
            target.resumeToken = std::string("tok\0en", 6);
            target.readTime = {42, 7};
            store->targets().update(target);
            store->targets().addDocuments(oneId, {"orgs/o1/tasks/a", "orgs/o1/tasks/b"});
            // b is removed from the target again, so only a remains.
            store->targets().removeDocuments(oneId, {"orgs/o1/tasks/b"});
            EXPECT_NE(store->targets().allocate(other).targetId, oneId);
        });
    }
    std::unique_ptr<local::Persistence> store = open();
    ASSERT_TRUE(store);
    store->run(Access::Write, [&] {
        // Allocating an existing shape returns the stored target, with its id, token and read
        // time, not a new one.
        const local::TargetData again = store->targets().allocate(one);
        EXPECT_EQ(again.targetId, oneId);
        EXPECT_EQ(again.resumeToken, std::string("tok\0en", 6));
        EXPECT_EQ(again.readTime, (Timestamp{42, 7}));
        EXPECT_EQ(store->targets().documents(oneId), QStringList{"orgs/o1/tasks/a"});
        // find does not allocate: other was allocated in the first run and is found with no token;
        // the c shape never was and is not.
        const std::optional<local::TargetData> found = store->targets().find(other);
        ASSERT_TRUE(found);
        EXPECT_TRUE(found->resumeToken.empty());
        EXPECT_FALSE(store->targets().find(tasksWhere("tags", Array{"c"})));
    });
}

TEST_F(DocDbLocalCache, ATargetReadsExactlyItsExistingDocuments)
{
    // A target holding most of the cache and one holding little of it are
    // read by different plans: each gives its own documents that exist, as
    // stored, and nothing of the other's.
    std::unique_ptr<local::Persistence> store = open();
    ASSERT_TRUE(store);
    qint64 most = 0, few = 0;
    QHash<QString, DocumentSnapshot> expectMost, expectFew;
    ASSERT_TRUE(store->run(Access::Write, [&] {
        local::RemoteDocumentCache &documents = store->documents();
        most = store->targets().allocate(tasksWhere("done", false)).targetId;
        few = store->targets().allocate(tasksWhere("done", true)).targetId;
        QStringList mostPaths, fewPaths;
        // Forty documents: t0 to t2 go to the few target (3), t3 to t39 to the most target (37).
        for (int i = 0; i < 40; ++i) {
            const DocumentSnapshot d = document(QStringLiteral("orgs/o1/tasks/t%1").arg(i), {{"n", i}, {"owner", "U"}}, {i, i});
            documents.add(d, {100, 0});
            (i < 3 ? fewPaths : mostPaths) << d.path;
            (i < 3 ? expectFew : expectMost).insert(d.path, d);
        }
        // Known missing, and named by a target without being cached at all.
        DocumentSnapshot missing;
        missing.path = "orgs/o1/tasks/gone";
        documents.add(missing, {100, 0});
        // Both targets name gone and never; neither appears in the expected maps, since gone is
        // stored as missing and never is not stored at all.
        mostPaths << missing.path << "orgs/o1/tasks/never";
        fewPaths << missing.path << "orgs/o1/tasks/never";
        store->targets().addDocuments(most, mostPaths);
        store->targets().addDocuments(few, fewPaths);
    }));
    store->run(Access::Read, [&] {
        EXPECT_EQ(store->documents().targetDocuments(most), expectMost);
        EXPECT_EQ(store->documents().targetDocuments(few), expectFew);
        // The sum plus one is greater than either id when both are positive, so it names no target
        // and must give an empty result.
        EXPECT_TRUE(store->documents().targetDocuments(few + most + 1).isEmpty());
    });
}

TEST_F(DocDbLocalCache, ATargetsListFollowsItsEventsWhetherKeptInStepOrWorkedOutFromDisk)
{
    // One target's events, taken in as the client takes them: by the held
    // documents, whose differences a store in step writes alone, and by a
    // store that works its list out from each event and the list on disk.
    // Both lists must be what the client holds.
    struct Step
    {
        const char *name;
        // A reset replaces the whole list: documents neither updated nor resent drop out, as b
        // does in the third step.
        bool reset;
        QStringList updated; // with new contents
        QStringList resent;  // sent again as held
        QStringList removed;
        const char *changed; // what the client's view is told
        const char *held;
    };
    // Worked step: the fifth event is no reset, so d stays held, c is removed, e is new and a is
    // only resent, giving changed "c e" and held "a d e".
    const Step steps[] = {
        {"the first view", true, {"a", "b", "c"}, {}, {}, "a b c", "a b c"},
        {"a reset that sends everything again as held", true, {}, {"a", "b", "c"}, {}, "", "a b c"},
        {"a reset that leaves one out", true, {}, {"a", "c"}, {}, "b", "a c"},
        {"a reset with a change and a newcomer", true, {"c", "d"}, {"a"}, {}, "c d", "a c d"},
        {"a change, a removal and a newcomer", false, {"e"}, {"a"}, {"c"}, "c e", "a d e"},
        {"a reset that sends nothing", true, {}, {}, {}, "a d e", ""},
    };
    const auto path = [](const QString &id) { return "orgs/o1/tasks/" + id; };
    const auto ids = [](QStringList paths) {
        for (QString &p : paths)
            p = p.section('/', -1);
        std::sort(paths.begin(), paths.end());
        return paths.join(' ');
    };
    // Two stores side by side in one folder under different user names, each listening on the same
    // query shape.
    std::unique_ptr<local::LocalStore> inStep = local::LocalStore::open(folder.path(), "demo-p", "alice", 1 << 20);
    std::unique_ptr<local::LocalStore> fromDisk = local::LocalStore::open(folder.path(), "demo-p", "bob", 1 << 20);
    ASSERT_TRUE(inStep && fromDisk);
    const qint64 inStepTarget = inStep->listen(tasksWhere("done", false)).targetId;
    const qint64 fromDiskTarget = fromDisk->listen(tasksWhere("done", false)).targetId;
    // The client model keys the target as 2; each store is told which of its own target ids that 2
    // stands for.
    core::RemoteDocuments client;
    qint64 version = 0;
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        remote::RemoteEvent event;
        // Each step raises the read time and the updated documents' version by one.
        event.readTime = {++version, 0};
        remote::TargetChange change;
        change.reset = step.reset;
        for (const QString &id : step.updated) {
            change.updatedDocuments.insert(path(id));
            event.documentUpdates.insert(path(id), document(path(id), {{"v", version}}, {version, 0}));
        }
        for (const QString &id : step.resent) {
            // Resent documents are copies the client already holds, so each resent id must have
            // been held after an earlier step.
            const DocumentSnapshot *held = client.find(2, path(id));
            ASSERT_TRUE(held);
            change.resentDocuments << *held;
        }
        for (const QString &id : step.removed)
            change.removedDocuments.insert(path(id));
        event.targetChanges.insert(2, change);

        // apply reports what the client's view changed and which documents entered and left the
        // target, checked against the step's expectations.
        core::RemoteDocuments::Applied applied = client.apply(2, change, event.documentUpdates);
        EXPECT_EQ(ids(QStringList(applied.changed.cbegin(), applied.changed.cend())), step.changed);
        EXPECT_EQ(ids(client.keys(2).values()), step.held);
        // The in-step store gets the client's entered and left lists; the other gets none and must
        // derive its list from the event and what is on disk.
        inStep->applyRemoteEvent(event, {{2, {inStepTarget, true, true, applied.entered, applied.left}}});
        fromDisk->applyRemoteEvent(event, {{2, {fromDiskTarget, false, false, {}, {}}}});
        EXPECT_EQ(ids(inStep->targetDocuments(inStepTarget).keys()), step.held);
        EXPECT_EQ(ids(fromDisk->targetDocuments(fromDiskTarget).keys()), step.held);
        // Held copies are written where the store may not have them.
        for (const DocumentSnapshot &held : std::as_const(change.resentDocuments))
            EXPECT_EQ(fromDisk->document(held.path), held);
    }
}

TEST_F(DocDbLocalCache, SizeCapCollectsLeastRecentlyUsedAndNeverWhatIsNeeded)
{
    // In the order of use: an old stray document, an unlistened query with
    // its document, a newer stray, the listened query's documents, and a
    // document with a pending write.
    struct Setup
    {
        // Ids of the two targets, the total bytes after setup, and the bytes of the old stray
        // alone, read before anything else was added.
        qint64 listened = 0;
        qint64 unlistened = 0;
        qint64 total = 0;
        qint64 oldStray = 0;
    };
    // Each add runs in its own write transaction, so the order of use follows the order of the
    // calls.
    const auto build = [this](local::Persistence &store) {
        Setup setup;
        const auto add = [&](const QString &path) {
            store.run(Access::Write, [&] { store.documents().add(document(path, {{"body", QString(100, 'x')}}), {1, 0}); });
        };
        add("tasks/oldStray");
        setup.oldStray = store.documents().byteSize();
        store.run(Access::Write, [&] { setup.unlistened = store.targets().allocate(tasksWhere("done", true)).targetId; });
        add("tasks/unlistened");
        store.run(Access::Write, [&] { store.targets().addDocuments(setup.unlistened, {"tasks/unlistened"}); });
        add("tasks/newStray");
        store.run(Access::Write, [&] { setup.listened = store.targets().allocate(tasksWhere("done", false)).targetId; });
        add("tasks/listened1");
        add("tasks/listened2");
        store.run(Access::Write, [&] { store.targets().addDocuments(setup.listened, {"tasks/listened1", "tasks/listened2"}); });
        add("tasks/pending");
        addWrite(store, "tasks/pending");
        setup.total = store.documents().byteSize();
        return setup;
    };
    const QStringList everything{"tasks/listened1", "tasks/listened2", "tasks/newStray", "tasks/oldStray", "tasks/pending",
                                 "tasks/unlistened"};
    // Each case gives a cap derived from the built store, whether the listened target is passed as
    // in use, and the paths and target count expected afterwards.
    const struct
    {
        const char *name;
        std::function<qint64(const Setup &)> cap;
        bool listening;
        QStringList left;
        int targetsLeft;
        bool reachesCap;
    } cases[] = {
        {"under the cap", [](const Setup &s) { return s.total; }, true, everything, 2, true},
        {"just over: the oldest stray", [](const Setup &s) { return s.total - 1; }, true,
         {"tasks/listened1", "tasks/listened2", "tasks/newStray", "tasks/pending", "tasks/unlistened"}, 2, true},
        {"then the unlistened query before the newer stray", [](const Setup &s) { return s.total - s.oldStray - 1; }, true,
         {"tasks/listened1", "tasks/listened2", "tasks/newStray", "tasks/pending"}, 1, true},
        {"nothing left to spare", [](const Setup &) { return 0; }, true, {"tasks/listened1", "tasks/listened2", "tasks/pending"}, 1, false},
        {"nobody listening", [](const Setup &) { return 0; }, false, {"tasks/pending"}, 0, false},
    };
    // Worked case three: the cap is total minus oldStray minus 1, so after the old stray goes the
    // size is still one byte over, and the unlistened query with its document goes next, before
    // the newer stray.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case opens its own store, named after the case, so cases do not share documents.
        std::unique_ptr<local::Persistence> store = open(QString::fromLatin1(c.name));
        ASSERT_TRUE(store);
        const Setup setup = build(*store);
        const qint64 cap = c.cap(setup);
        store->run(Access::Write, [&] {
            // The set holds the target ids treated as in use; with an empty set the listened
            // target and its documents may also go.
            local::LruGarbageCollector(*store).collect(c.listening ? QSet<qint64>{setup.listened} : QSet<qint64>{}, cap);
        });
        QStringList left;
        store->run(Access::Read, [&] {
            for (const QString &path : everything)
                if (store->documents().get(path))
                    left << path;
            EXPECT_EQ(store->targets().all().size(), c.targetsLeft);
        });
        // left is built in the sorted order of everything, so it compares directly with each
        // case's list.
        EXPECT_EQ(left, c.left);
        // Under the cap, unless only what is needed is left.
        EXPECT_EQ(store->documents().byteSize() <= cap, c.reachesCap);
        // The pending write itself is untouched.
        EXPECT_EQ(pendingPaths(*store), QStringList{"tasks/pending"});
    }
}

TEST_F(DocDbLocalCache, AFileHasOneStoreAtATime)
{
    // A second store on the file would load and send the same pending writes.
    std::unique_ptr<local::LocalStore> first = local::LocalStore::open(folder.path(), "demo-p", "alice", 1 << 20);
    ASSERT_TRUE(first);
    // A non-zero batch id shows the pending write was stored.
    ASSERT_NE(first->addBatch({1, 0}, {{"tasks/a", model::Mutation::Kind::Set, {{"v", 1}}}}).batchId, 0);
    // A second store for the same user must fail while the first is open, yet another user can
    // open in the same folder.
    EXPECT_FALSE(local::LocalStore::open(folder.path(), "demo-p", "alice", 1 << 20));
    EXPECT_TRUE(local::LocalStore::open(folder.path(), "demo-p", "bob", 1 << 20));
    first.reset();
    // After the first store is released the same user can open again and finds the one pending
    // batch.
    std::unique_ptr<local::LocalStore> again = local::LocalStore::open(folder.path(), "demo-p", "alice", 1 << 20);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->pendingBatches().size(), 1);
}
