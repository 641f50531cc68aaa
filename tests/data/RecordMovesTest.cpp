// Following records from one open list to the next: the lists share every
// kept task, so a kept task's record before is its record after, a task that
// changed or went leads nowhere, and rows in list order keep their records
// with the rows of changed or gone tasks reported.
#include "ListSplice.h"
#include "RecordLists.h"
#include "RecordMoves.h"

#include <gtest/gtest.h>

#include <QSet>

namespace {

MTask named(const QString &id, double order = 0)
{
    MTask task;
    task.id = id;
    task.order = order;
    return task;
}

// Ascending orders one apart, or all one order.
TaskList tasksNamed(const QStringList &ids, bool apart = false)
{
    TaskList tasks;
    for (qsizetype i = 0; i < ids.size(); ++i)
        tasks.append(named(ids[i], apart ? double(i) : 0));
    return tasks;
}

// The list a delivery makes of `before`, as the store makes it: the kept
// tasks shared, new records at `came`.
TaskList spliced(const TaskList &before, const QList<qsizetype> &left, const QStringList &after,
                 const QList<qsizetype> &came)
{
    QList<TaskList::Ref> refs = before.refs();
    refs.detach();
    ListSplice::apply(refs, left, came, [&after](qsizetype at) { return TaskList::Ref(named(after.at(at))); });
    return TaskList(refs);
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
    // Rows are found by order, so also where every order is the same.
    for (const bool apart : {true, false}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.name) + (apart ? "" : ", one order"));
            const TaskList before = tasksNamed(c.before, apart);
            const TaskList after = spliced(before, c.left, c.after, c.came);
            ASSERT_EQ(idsOf(after), c.after);
            const RecordMoves moves(before, c.left);
            QSet<QString> gone;
            for (const qsizetype at : c.left)
                gone.insert(before[at].id);
            // Every record a row, and every other one (rows skip records).
            for (const qsizetype step : {1, 2}) {
                SCOPED_TRACE(step == 1 ? "every record" : "every other record");
                QList<const MTask *> rows, expected;
                for (qsizetype i = 0; i < before.size(); i += step) {
                    rows.append(&before[i]);
                    if (gone.contains(before[i].id))
                        continue;
                    // A kept record is the task's record in the list after.
                    const qsizetype at = c.after.indexOf(before[i].id);
                    ASSERT_GE(at, 0) << qPrintable(before[i].id);
                    expected.append(&after[at]);
                }
                QStringList reported;
                const QList<const MTask *> followed = moves.follow(rows, [&](qsizetype k) { reported.append(rows[k]->id); });
                EXPECT_EQ(followed, expected);
                QStringList goneRows;
                for (const MTask *row : std::as_const(rows))
                    if (gone.contains(row->id))
                        goneRows.append(row->id);
                EXPECT_EQ(reported, goneRows);
            }
        }
    }
}

TEST(RecordMoves, RowsOutsideTheListBeforeAndListsWithNothingGoneStayAsTheyAre)
{
    const TaskList before = tasksNamed({"a", "b"}, true);
    const TaskList elsewhere = tasksNamed({"x"});
    const RecordMoves moves(before, {0});
    const QList<const MTask *> rows{&elsewhere[0]};
    EXPECT_EQ(moves.follow(rows, [](qsizetype) { ADD_FAILURE() << "no row went"; }), rows);
    // Rows none of which went are the same list, not a copy.
    const QList<const MTask *> kept{&before[1]};
    EXPECT_EQ(moves.follow(kept, [](qsizetype) {}).constData(), kept.constData());
    EXPECT_TRUE(RecordMoves().isEmpty());
    EXPECT_FALSE(moves.isEmpty());
}
