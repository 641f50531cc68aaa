// Following records from one open list to the next: every kept task's record
// before leads to the record of the same task after, a task that changed or
// went leads nowhere, and sorted rows follow in blocks to the same records.
#include "RecordMoves.h"

#include <gtest/gtest.h>

#include <QSet>

namespace {

QList<MTask> tasksNamed(const QStringList &ids)
{
    QList<MTask> tasks;
    for (const QString &id : ids) {
        MTask task;
        task.id = id;
        tasks.append(task);
    }
    return tasks;
}

} // namespace

TEST(RecordMoves, EveryKeptRecordLeadsToItsTaskInTheListAfter)
{
    struct Case
    {
        const char *name;
        QStringList before;
        QList<qsizetype> left;
        QStringList after; // the ids at the indices of `came` are new records
        QList<qsizetype> came;
    };
    const QStringList abcdef{"a", "b", "c", "d", "e", "f"};
    const Case cases[] = {
        {"nothing changed", abcdef, {}, abcdef, {}},
        {"one renamed in place", abcdef, {2}, abcdef, {2}},
        {"the first and the last renamed", abcdef, {0, 5}, abcdef, {0, 5}},
        {"one came at the front", abcdef, {}, {"n", "a", "b", "c", "d", "e", "f"}, {0}},
        {"one came at the end", abcdef, {}, {"a", "b", "c", "d", "e", "f", "n"}, {6}},
        {"the first went", abcdef, {0}, {"b", "c", "d", "e", "f"}, {}},
        {"the last went", abcdef, {5}, {"a", "b", "c", "d", "e"}, {}},
        {"moved down", abcdef, {1}, {"a", "c", "d", "b", "e", "f"}, {3}},
        {"moved up", abcdef, {4}, {"a", "e", "b", "c", "d", "f"}, {1}},
        {"a block went, two came apart", abcdef, {1, 2, 3}, {"a", "m", "e", "n", "f"}, {1, 3}},
        {"came side by side where one went", abcdef, {3}, {"a", "b", "c", "m", "n", "o", "e", "f"}, {3, 4, 5}},
        {"all went", abcdef, {0, 1, 2, 3, 4, 5}, {}, {}},
        {"all went, others came", abcdef, {0, 1, 2, 3, 4, 5}, {"m", "n"}, {0, 1}},
        {"came into an empty list", {}, {}, {"m", "n"}, {0, 1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QList<MTask> before = tasksNamed(c.before);
        const QList<MTask> after = tasksNamed(c.after);
        const RecordMoves moves(before, after, c.left, c.came);
        QSet<QString> gone;
        for (const qsizetype at : c.left)
            gone.insert(before[at].id);
        QList<const MTask *> rows, expected;
        for (const MTask &task : before) {
            const MTask *now = moves.now(&task);
            if (gone.contains(task.id)) {
                EXPECT_EQ(now, nullptr) << qPrintable(task.id);
                continue;
            }
            const qsizetype at = c.after.indexOf(task.id);
            ASSERT_GE(at, 0) << qPrintable(task.id);
            EXPECT_EQ(now, &after[at]) << qPrintable(task.id);
            // Every other record is a row, so rows skip some records.
            if ((&task - before.constData()) % 2 == 0) {
                rows.append(&task);
                expected.append(&after[at]);
            }
        }
        // Rows of the records that went are reported by their index.
        for (const MTask &task : before) {
            if (gone.contains(task.id) && (&task - before.constData()) % 2 == 0) {
                const auto at = std::lower_bound(rows.cbegin(), rows.cend(), &task, std::less<>());
                rows.insert(at - rows.cbegin(), &task);
            }
        }
        QList<const MTask *> followed;
        QStringList reported;
        moves.follow(rows, followed, [&](qsizetype k) { reported.append(rows[k]->id); });
        EXPECT_EQ(followed, expected);
        for (const QString &id : std::as_const(reported))
            EXPECT_TRUE(gone.contains(id)) << qPrintable(id);
        QStringList goneRows;
        for (const MTask *row : std::as_const(rows))
            if (gone.contains(row->id))
                goneRows.append(row->id);
        EXPECT_EQ(reported, goneRows);
    }
}

TEST(RecordMoves, RecordsOutsideTheListBeforeStayAsTheyAre)
{
    const QList<MTask> before = tasksNamed({"a", "b"});
    const QList<MTask> after = tasksNamed({"b"});
    const QList<MTask> elsewhere = tasksNamed({"x"});
    const RecordMoves moves(before, after, {0}, {});
    EXPECT_EQ(moves.now(&elsewhere[0]), &elsewhere[0]);
    EXPECT_EQ(moves.now(&before[1]), &after[0]);
    EXPECT_TRUE(RecordMoves().isEmpty());
    EXPECT_FALSE(moves.isEmpty());
}
