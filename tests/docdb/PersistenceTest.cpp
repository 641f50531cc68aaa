// The store file itself: where it lives, who may read it, what survives a
// killed process, and what happens to a file that cannot be used.
#include "LocalStoreFixture.h"
#include "LocalWarnings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace docdb;
using Access = local::Persistence::Access;
using DocDbStoreFile = LocalStoreFixture;

namespace {

// Returns the permission bits of a path, the low nine bits of st_mode such as 0600. Returns -1
// when stat fails, so a missing file shows up as a mismatch.
int mode(const QString &path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    return int(info.st_mode & 0777);
}

} // namespace

TEST(DocDbPersistence, FileNamesStayOneFileInsideTheFolder)
{
    const QString folder = QStringLiteral("/data/docdb");
    // The ids cover empty, traversal, raw and percent-encoded slashes, dot names and a tilde
    // prefix. They also cover non-ASCII text and lengths 300 and 301, which must be shortened yet
    // stay apart.
    const QString ids[] = {"",        "alice", "../../etc/passwd", "a/b", "a%2Fb", ".",  "..", "~x",
                           "signed-out", "ä", QString(300, QLatin1Char('x')), QString(301, QLatin1Char('x'))};
    QSet<QString> paths;
    for (const QString &id : ids) {
        // Each id is tried both as the project argument and as the member argument.
        for (const QString &path : {local::Persistence::filePath(folder, id, QStringLiteral("u")),
                                    local::Persistence::filePath(folder, QStringLiteral("p"), id)}) {
            // Strips "folder/" and splits the rest. Exactly two parts means one subfolder and one
            // file name, so no id can add or remove a directory level.
            const QStringList parts = path.mid(folder.size() + 1).split(QLatin1Char('/'));
            ASSERT_TRUE(path.startsWith(folder + "/")) << path.toStdString();
            ASSERT_EQ(parts.size(), 2) << path.toStdString();
            for (const QString &part : parts) {
                EXPECT_FALSE(part.isEmpty() || part == "." || part == "..") << path.toStdString();
                // The name length is measured in UTF-8 bytes, since a non-ASCII id takes more
                // bytes than characters.
                EXPECT_LE(part.toUtf8().size(), 255) << path.toStdString();
            }
            paths.insert(path);
        }
    }
    // Every project and every member has a file of their own.
    EXPECT_EQ(paths.size(), 2 * qsizetype(std::size(ids)));
}

TEST_F(DocDbStoreFile, FilesAreTheOwnersAloneAndJournalled)
{
    std::unique_ptr<local::Persistence> store = open();
    ASSERT_TRUE(store);
    addWrite(*store, "tasks/a");
    // 0600 is read and write for the owner only. The -wal file exists because the store runs
    // SQLite in write-ahead mode, which is checked below. The folder must be 0700.
    EXPECT_EQ(mode(store->path()), 0600);
    EXPECT_EQ(mode(store->path() + "-wal"), 0600);
    EXPECT_EQ(mode(QFileInfo(store->path()).absolutePath()), 0700);
    QString journal;
    store->run(Access::Read, [&] {
        local::SqliteStatement row = store->database().statement("PRAGMA journal_mode");
        if (row.next())
            journal = row.text(0);
    });
    EXPECT_EQ(journal, "wal");
}

TEST_F(DocDbStoreFile, PendingWritesSurviveAKilledProcessInOrder)
{
    // The writer runs in a forked child so that SIGKILL ends only the child. The parent then
    // reopens the same file.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Writes, and is killed with the file still open.
        std::unique_ptr<local::Persistence> store = open();
        if (!store)
            _exit(1);
        addWrite(*store, "tasks/first");
        const qint64 acknowledged = addWrite(*store, "tasks/second");
        addWrite(*store, "tasks/third", {{"stamp", ServerTimestamp{}}});
        // Removing the second batch plays the part of a server acknowledgement, so only the first
        // and third writes should remain.
        store->run(Access::Write, [&] { store->mutations().remove(acknowledged); });
        ::kill(::getpid(), SIGKILL);
        _exit(2);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer exited with " << WEXITSTATUS(status);

    std::unique_ptr<local::Persistence> store = open();
    ASSERT_TRUE(store);
    QList<local::MutationBatch> batches;
    store->run(Access::Read, [&] { batches = store->mutations().all(); });
    ASSERT_EQ(batches.size(), 2);
    EXPECT_EQ(batches[0].mutations.value(0).path, "tasks/first");
    EXPECT_EQ(batches[1].mutations.value(0).path, "tasks/third");
    // The ServerTimestamp placeholder must come back as a placeholder, not as a resolved value.
    EXPECT_TRUE(batches[1].mutations.value(0).data.value("stamp").isServerTimestamp());
    EXPECT_LT(batches[0].batchId, batches[1].batchId);
    // An id is never given twice, even after its batch left.
    EXPECT_GT(addWrite(*store, "tasks/fourth"), batches[1].batchId);
}

TEST_F(DocDbStoreFile, EachMemberHasTheirOwnQueue)
{
    {
        std::unique_ptr<local::Persistence> alice = open("alice");
        ASSERT_TRUE(alice);
        addWrite(*alice, "tasks/alices");
    }
    {
        std::unique_ptr<local::Persistence> bob = open("bob");
        ASSERT_TRUE(bob);
        EXPECT_EQ(pendingPaths(*bob), QStringList());
        addWrite(*bob, "tasks/bobs");
    }
    std::unique_ptr<local::Persistence> alice = open("alice");
    ASSERT_TRUE(alice);
    EXPECT_EQ(pendingPaths(*alice), QStringList{"tasks/alices"});
    EXPECT_NE(fileFor("alice"), fileFor("bob"));
}

TEST_F(DocDbStoreFile, UnusableFilesAreMovedAsideAndRebuiltKeepingReadableWrites)
{
    // A store with three pending writes and enough documents to fill many pages.
    const auto makeStore = [this](const QString &path) {
        std::unique_ptr<local::Persistence> store = local::Persistence::open(path);
        ASSERT_TRUE(store);
        for (const char *id : {"tasks/w1", "tasks/w2", "tasks/w3"})
            addWrite(*store, id);
        store->run(Access::Write, [&] {
            for (int i = 0; i < 2000; ++i)
                store->documents().add(document(QStringLiteral("tasks/d%1").arg(i), {{"title", QString(200, 'x')}}), {1, 0});
        });
    };
    // Reads the whole file, lets change edit the bytes, then truncates the file and writes the
    // edited bytes back to the same path.
    const auto rewrite = [](const QString &path, const std::function<void(QByteArray &)> &change) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        QByteArray bytes = file.readAll();
        change(bytes);
        file.resize(0);
        file.write(bytes);
    };
    // Opens the store normally and runs one raw statement, so this damage is made through SQLite
    // rather than at byte level. The store closes when the lambda ends.
    const auto sql = [](const QString &path, const char *statement) {
        std::unique_ptr<local::Persistence> store = local::Persistence::open(path);
        ASSERT_TRUE(store);
        store->database().exec(statement);
        ASSERT_FALSE(store->database().failed()) << store->database().errorMessage().toStdString();
    };

    const struct
    {
        const char *name;
        std::function<void(const QString &)> spoil;
        // How many of the three pending writes the rebuilt store still holds.
        int kept;
    } cases[] = {
        {"not a database", [&](const QString &path) {
             // No store is made first here; the file only holds 8192 filler bytes.
             rewrite(path, [](QByteArray &bytes) { bytes = QByteArray(8192, '\x5a'); });
         }, 0},
        {"pages overwritten", [&](const QString &path) {
             makeStore(path);
             // Keeps the first 4096 bytes and overwrites everything after them, so none of the
             // three writes can be read back.
             rewrite(path, [](QByteArray &bytes) { bytes.replace(4096, bytes.size() - 4096, QByteArray(bytes.size() - 4096, '\xff')); });
         }, 0},
        {"emptied", [&](const QString &path) {
             makeStore(path);
             rewrite(path, [](QByteArray &bytes) { bytes.clear(); });
         }, 0},
        {"cut short", [&](const QString &path) {
             makeStore(path);
             rewrite(path, [](QByteArray &bytes) { bytes.truncate(bytes.size() / 2); });
         }, 3},
        {"from a newer version", [&](const QString &path) {
             makeStore(path);
             sql(path, "PRAGMA user_version = 99");
         }, 3},
        {"a pending write that does not decode", [&](const QString &path) {
             makeStore(path);
             // Spoils only the row with batch_id 2, so 2 of the 3 writes survive. This relies on
             // w1 to w3 receiving ids 1 to 3.
             sql(path, "UPDATE mutations SET contents = x'00' WHERE batch_id = 2");
         }, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own file, named after the case.
        const QString path = fileFor(QString::fromLatin1(c.name));
        QDir().mkpath(QFileInfo(path).absolutePath());
        c.spoil(path);
        {
            LocalWarnings warnings;
            std::unique_ptr<local::Persistence> store = local::Persistence::open(path);
            ASSERT_TRUE(store);
            // Opening a spoiled file must warn exactly once and move the old file to path +
            // ".unreadable". The new store at the same path must hold the kept writes.
            EXPECT_EQ(warnings.count(), 1);
            EXPECT_TRUE(QFile::exists(path + ".unreadable"));
            EXPECT_EQ(pendingPaths(*store).size(), c.kept);
            // The new file works.
            addWrite(*store, "tasks/after");
            store->run(Access::Write, [&] { store->documents().add(document("tasks/fresh", {{"v", 2}}), {2, 0}); });
        }
        LocalWarnings warnings;
        // Reopening the rebuilt file must give no warning. It must hold kept + 1 writes, counting
        // "tasks/after", plus the document added after the rebuild.
        std::unique_ptr<local::Persistence> store = local::Persistence::open(path);
        ASSERT_TRUE(store);
        EXPECT_EQ(warnings.count(), 0);
        EXPECT_EQ(pendingPaths(*store).size(), c.kept + 1);
        std::optional<DocumentSnapshot> fresh;
        store->run(Access::Read, [&] { fresh = store->documents().get("tasks/fresh"); });
        ASSERT_TRUE(fresh);
        EXPECT_EQ(fresh->data.value("v"), Value(2));
    }
}

// A plain file takes the name of the member file's folder, so that folder cannot be made. open
// then returns null with one warning instead of a store.
TEST_F(DocDbStoreFile, AFolderThatCannotHoldTheFileGivesNoStore)
{
    // A plain file where the project's folder should be.
    const QString path = fileFor("alice");
    // Makes only the grandparent folder, leaving the parent's name free for the blocking file.
    QDir().mkpath(QFileInfo(QFileInfo(path).absolutePath()).absolutePath());
    QFile blocker(QFileInfo(path).absolutePath());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    LocalWarnings warnings;
    EXPECT_FALSE(local::Persistence::open(path));
    EXPECT_EQ(warnings.count(), 1);
}

TEST_F(DocDbStoreFile, DamageFoundWhileOpenRebuildsOnceKeepingPendingWrites)
{
    std::unique_ptr<local::Persistence> store = open();
    ASSERT_TRUE(store);
    addWrite(*store, "tasks/a");
    addWrite(*store, "tasks/b");
    ASSERT_TRUE(store->run(Access::Write, [&] { store->documents().add(document("tasks/a", {{"v", 1}}), {1, 0}); }));
    // Spoils every cached document row behind the open store's back. The pending writes are left
    // untouched.
    store->database().exec("UPDATE remote_documents SET contents = x'00'");
    int rebuilt = 0;
    store->onRebuilt = [&] { ++rebuilt; };

    LocalWarnings warnings;
    // The read that meets a bad row fails, and the store rebuilds at once. That fires onRebuilt
    // once and gives one warning.
    EXPECT_FALSE(store->run(Access::Read, [&] { store->documents().get("tasks/a"); }));
    EXPECT_EQ(rebuilt, 1);
    EXPECT_EQ(warnings.count(), 1);
    EXPECT_EQ(pendingPaths(*store), (QStringList{"tasks/a", "tasks/b"}));
    // cached starts as a filled optional, so the EXPECT_FALSE below proves get() ran and found
    // nothing because the cache was dropped.
    std::optional<DocumentSnapshot> cached = DocumentSnapshot();
    EXPECT_TRUE(store->run(Access::Read, [&] { cached = store->documents().get("tasks/a"); }));
    EXPECT_FALSE(cached);
    // The second read adds no warning, so the rebuild happened only once.
    EXPECT_EQ(warnings.count(), 1);
}
