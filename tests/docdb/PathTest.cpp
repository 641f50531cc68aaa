// References are built one checked segment at a time: a bad id gives an
// error value and never another path.
#include <AppConfig.h>
#include <DocDb.h>
#include <model/DocumentId.h>
#include <model/FieldPath.h>

#include <QSet>

#include <gtest/gtest.h>

using namespace docdb;

namespace {
// Builds a Database from the current AppConfig but aimed at an emulator address where nothing
// answers. The path tests therefore never need a reachable service, and each test gets its own
// instance.
Database offlineDatabase()
{
    AppConfig config = AppConfig::current();
    config.projectId = QStringLiteral("demo-paths");
    config.firestoreEmulatorHost = QStringLiteral("127.0.0.1:9");
    return Database(config);
}
}

TEST(DocDbPaths, InvalidSegmentsAreRefusedEverywhere)
{
    const Database db = offlineDatabase();
    const CollectionReference tasks = db.collection("tasks").value();
    const DocumentReference task = tasks.document("t1").value();
    // The refused kinds are the empty id, ids holding a slash, "." and "..", and ids that both
    // begin and end with two underscores. "____" checks that the same four underscores count as
    // both the prefix and the suffix.
    for (const char *bad : {"", "a/b", "/", ".", "..", "__x__", "__name__", "____"}) {
        SCOPED_TRACE(bad);
        const QString id = QString::fromUtf8(bad);
        ASSERT_FALSE(db.collection(id).ok());
        // Only the top-level case checks the error code. The other three only check that no
        // reference comes back.
        EXPECT_EQ(db.collection(id).error().code, Error::InvalidArgument);
        EXPECT_FALSE(tasks.document(id).ok());
        EXPECT_FALSE(task.collection(id).ok());
        // In the full-path form the empty id gives "tasks/", with a trailing empty segment. "a/b"
        // gives "tasks/a/b", three segments, which names a collection.
        EXPECT_FALSE(db.document(QStringLiteral("tasks/") + id).ok());
    }
}

TEST(DocDbPaths, UnusualButValidSegmentsKeepTheirExactText)
{
    const Database db = offlineDatabase();
    // Each of these is one step from a refused id. "a.b" and "..." are not "." or "..", "__x" and
    // "x__" carry the double underscore at one end only, and "a\\b" holds a backslash, not a
    // slash.
    for (const char *good : {"a.b", "...", "__x", "x__", "_", "with space", "ünï", "a\\b"}) {
        SCOPED_TRACE(good);
        Result<DocumentReference> doc = db.collection("c").value().document(QString::fromUtf8(good));
        ASSERT_TRUE(doc.ok());
        EXPECT_EQ(doc.value().id(), QString::fromUtf8(good));
        // path() joins the parent and the id with one slash and does not encode spaces or
        // non-ASCII letters.
        EXPECT_EQ(doc.value().path(), QStringLiteral("c/") + QString::fromUtf8(good));
    }
}

TEST(DocDbPaths, NestedReferencesAndFullPaths)
{
    const Database db = offlineDatabase();
    Result<CollectionReference> sub = db.collection("orgs").value().document("o1").value().collection("personalTasks");
    ASSERT_TRUE(sub.ok());
    EXPECT_EQ(sub.value().path(), "orgs/o1/personalTasks");
    EXPECT_EQ(sub.value().id(), "personalTasks");
    // Segments alternate collection and document, so four segments name a document. The
    // three-segment path on the next line names a collection and is refused.
    EXPECT_EQ(db.document("orgs/o1/personalTasks/t1").value().path(), "orgs/o1/personalTasks/t1");
    EXPECT_FALSE(db.document("orgs/o1/personalTasks").ok()); // a collection, not a document
    // An empty segment between two slashes is refused just like an empty id.
    EXPECT_FALSE(db.document("orgs//o1").ok());
}

TEST(DocDbPaths, FieldNamesAreQuotedWhenNeeded)
{
    // Names made only of letters, digits and underscores, and not starting with a digit, stay
    // bare. Any other name is wrapped in backticks.
    EXPECT_EQ(model::quoteFieldName("doneAt"), "doneAt");
    EXPECT_EQ(model::quoteFieldName("_x1"), "_x1");
    EXPECT_EQ(model::quoteFieldName("1x"), "`1x`");
    EXPECT_EQ(model::quoteFieldName("a.b"), "`a.b`");
    EXPECT_EQ(model::quoteFieldName("odd key"), "`odd key`");
    EXPECT_EQ(model::quoteFieldName("back`tick\\"), "`back\\`tick\\\\`");
}

TEST(DocDbPaths, GeneratedIdsAreTwentyAlphanumericsAndDistinct)
{
    QSet<QString> seen;
    QSet<QChar> characters;
    for (int i = 0; i < 2000; ++i) {
        const QString id = model::generateDocumentId();
        ASSERT_EQ(id.size(), 20);
        for (QChar c : id) {
            ASSERT_TRUE((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'));
            characters.insert(c);
        }
        seen.insert(id);
    }
    // A repeated id would leave fewer than 2000 entries in the set.
    EXPECT_EQ(seen.size(), 2000);
    // 2000 ids of 20 characters give 40000 draws, so the check fails if any of the 62 letters and
    // digits never appears.
    EXPECT_EQ(characters.size(), 62); // the whole alphabet is used
}
