// Reads of many cached rows, decoded on the worker threads while the reading
// thread goes on, under ThreadSanitizer: every document whole and in its
// place, and nothing touched by two threads without a hand-over.
#include <local/DocumentRows.h>
#include <local/LocalSerializer.h>

#include <gtest/gtest.h>

using namespace docdb;

namespace {

QByteArray pathOf(int i)
{
    return QStringLiteral("orgs/o1/tasks/t%1").arg(i).toUtf8();
}

QByteArray contentsOf(int i)
{
    return local::LocalSerializer::encodeFields({{"n", i}, {"owner", "U"}, {"text", QString::number(i * 7919, 36)}});
}

} // namespace

TEST(DocDbDocumentRows, ReadsDecodedOnWorkersAreWholeAndInOrder)
{
    for (int round = 0; round < 24; ++round) {
        SCOPED_TRACE(round);
        const int count = 700 + round * 211;
        local::DocumentRows read;
        for (int i = 0; i < count; ++i)
            read.add(pathOf(i), true, Timestamp{i, 0}, contentsOf(i));
        // A read given up with its chunks still on the workers.
        if (round % 6 == 5) {
            local::DocumentRows dropped;
            for (int i = 0; i < 2000; ++i)
                dropped.add(pathOf(i), true, Timestamp{i, 0}, contentsOf(i));
        }
        int next = 0;
        const int damaged = read.take([&](DocumentSnapshot &document) {
            EXPECT_EQ(document.path, QString::fromUtf8(pathOf(next)));
            EXPECT_EQ(document.id, QStringLiteral("t%1").arg(next));
            EXPECT_EQ(document.updateTime, (Timestamp{next, 0}));
            EXPECT_EQ(document.data.value("n").toInteger(), next);
            EXPECT_EQ(document.data.value("text").toString(), QString::number(next * 7919, 36));
            ++next;
        });
        EXPECT_EQ(damaged, 0);
        EXPECT_EQ(next, count);
    }
}
