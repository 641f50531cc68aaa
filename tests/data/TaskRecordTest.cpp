/*
 * Checks how MTask::fromDocument turns a docdb Map into a task. It goes through the local read
 * helper, and withText supplies the one field every document needs so each test can vary the rest.
 * The tests cover which documents are skipped, field defaults and type checks, number conversion,
 * lists, steps and links, equality and hashing, and writing steps back with MTask::subtasksData.
 */
#include "MTask.h"

#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using docdb::Array;
using docdb::Map;
using docdb::Value;

namespace {

// Reads data under the given id. EXPECT_TRUE records a failure when no task comes back, and
// value_or then returns a default MTask so the caller's own checks still run instead of throwing.
MTask read(Map data, const QString &id = QStringLiteral("t1"))
{
    auto task = MTask::fromDocument(id, data);
    EXPECT_TRUE(task.has_value());
    return task.value_or(MTask{});
}

// Sets the title under key text, the one field whose absence makes fromDocument return nothing.
// insert replaces any text already in data.
Map withText(Map data)
{
    data.insert(QStringLiteral("text"), QStringLiteral("Ship the deck"));
    return data;
}

} // namespace

TEST(TaskRecord, OnlyAMissingOrNonTextTitleSkipsTheDocument)
{
    // A text value is enough even when it holds no characters. A number, null, bool or array under
    // text, or a title stored under another key, gives no task at all.
    EXPECT_TRUE(MTask::fromDocument(QStringLiteral("a"), {{QStringLiteral("text"), QString()}}).has_value());
    for (const Value &title : {Value(42), Value(nullptr), Value(true), Value(Array{QStringLiteral("x")})})
        EXPECT_FALSE(MTask::fromDocument(QStringLiteral("a"), {{QStringLiteral("text"), title}}).has_value());
    EXPECT_FALSE(MTask::fromDocument(QStringLiteral("a"), {{QStringLiteral("title"), QStringLiteral("x")}}).has_value());
    // Values outside any set are still taken as read.
    const MTask odd = read(withText({{QStringLiteral("repeat"), QStringLiteral("hourly")},
                                     {QStringLiteral("quarter"), 7},
                                     {QStringLiteral("dueDate"), QStringLiteral("soon")}}));
    // fromDocument does not check repeat, quarter or dueDate against their allowed values, so
    // whatever uses these fields later has to cope with values outside any set.
    EXPECT_EQ(odd.repeatRule, QStringLiteral("hourly"));
    EXPECT_EQ(odd.quarter, 7);
    EXPECT_EQ(odd.dueDate, QStringLiteral("soon"));
}

TEST(TaskRecord, ADocumentWithOnlyATitleGetsEveryDefault)
{
    // Only text and the id come from the input. Every other member must equal MTask's default:
    // repeatRule is "none" rather than empty, and the optionals are absent rather than zero or
    // empty.
    const MTask task = read({{QStringLiteral("text"), QStringLiteral("Plan")}}, QStringLiteral("id9"));
    EXPECT_EQ(task.id, QStringLiteral("id9"));
    EXPECT_EQ(task.text, QStringLiteral("Plan"));
    EXPECT_EQ(task.ownerId, QString());
    EXPECT_EQ(task.createdBy, QString());
    EXPECT_EQ(task.description, QString());
    EXPECT_EQ(task.year, 0);
    EXPECT_EQ(task.quarter, 0);
    EXPECT_FALSE(task.done);
    EXPECT_FALSE(task.doneAt.has_value());
    EXPECT_FALSE(task.dueDate.has_value());
    EXPECT_FALSE(task.todayDate.has_value());
    EXPECT_TRUE(task.tags.isEmpty());
    EXPECT_TRUE(task.subtasks.isEmpty());
    EXPECT_FALSE(task.link.has_value());
    EXPECT_EQ(task.repeatRule, QStringLiteral("none"));
    EXPECT_FALSE(task.priority.has_value());
    EXPECT_FALSE(task.effort.has_value());
    EXPECT_EQ(task.rescheduleCount, 0);
    EXPECT_EQ(task.todayCount, 0);
    EXPECT_EQ(task.order, 0.0);
    EXPECT_FALSE(task.linkVerdict.has_value());
}

TEST(TaskRecord, NullAndMistypedFieldsFallBackToDefaults)
{
    // Each field has the wrong type or is null: a number for ownerId, the text "true" for done, a
    // number for priority, text for linkVerdict. None is converted; each reads as its default, and
    // a null repeat still gives "none".
    const MTask task = read(withText({{QStringLiteral("ownerId"), 5},
                                      {QStringLiteral("done"), QStringLiteral("true")},
                                      {QStringLiteral("dueDate"), nullptr},
                                      {QStringLiteral("repeat"), nullptr},
                                      {QStringLiteral("priority"), 1},
                                      {QStringLiteral("linkVerdict"), QStringLiteral("ok")}}));
    EXPECT_EQ(task.ownerId, QString());
    EXPECT_FALSE(task.done);
    EXPECT_FALSE(task.dueDate.has_value());
    EXPECT_EQ(task.repeatRule, QStringLiteral("none"));
    EXPECT_FALSE(task.priority.has_value());
    EXPECT_FALSE(task.linkVerdict.has_value());
}

TEST(TaskRecord, EveryFieldOfAFullDocumentLandsInItsOwnMember)
{
    // Each field with a value no other field has, among names that differ
    // from them by a letter or share their length, which are not read.
    Map data{
        {QStringLiteral("text"), QStringLiteral("Ship the deck")},
        {QStringLiteral("ownerId"), QStringLiteral("owner")},
        {QStringLiteral("createdBy"), QStringLiteral("creator")},
        {QStringLiteral("year"), 2026},
        {QStringLiteral("quarter"), 2},
        {QStringLiteral("done"), true},
        {QStringLiteral("doneAt"), qint64(1767225600123)},
        {QStringLiteral("dueDate"), QStringLiteral("2026-04-02")},
        {QStringLiteral("todayDate"), QStringLiteral("2026-04-01")},
        {QStringLiteral("description"), QStringLiteral("notes")},
        {QStringLiteral("tags"), Array{QStringLiteral("b"), QStringLiteral("a")}},
        {QStringLiteral("subtasks"), Array{Map{{QStringLiteral("id"), QStringLiteral("s1")}, {QStringLiteral("text"), QStringLiteral("Step")}}}},
        {QStringLiteral("link"), Map{{QStringLiteral("krId"), QStringLiteral("kr")}}},
        {QStringLiteral("repeat"), QStringLiteral("weekly")},
        {QStringLiteral("priority"), QStringLiteral("high")},
        {QStringLiteral("effort"), QStringLiteral("quick")},
        {QStringLiteral("rescheduleCount"), 3},
        {QStringLiteral("todayCount"), 4},
        {QStringLiteral("order"), 7.5},
        {QStringLiteral("linkVerdict"), Map{{QStringLiteral("ok"), true}}},
    };
    // Keys one letter off from real field names, recased ones, or other words of the same length.
    // None equals a real key, so if fromDocument matched keys loosely, one of these would
    // overwrite a member and a check below would fail.
    const std::pair<const char *, Value> lookalikes[] = {
        {"texts", Value("x")},      {"Text", Value("x")},       {"tex", Value("x")},       {"yeah", Value(1)},
        {"dona", Value(false)},     {"tag", Value(Array{})},    {"lonk", Value(Map{})},    {"ordeR", Value(1)},
        {"doneAtt", Value(1)},      {"repeats", Value("x")},    {"effort2", Value("x")},   {"ownerID", Value("x")},
        {"quarters", Value(1)},     {"dueDates", Value("x")},   {"subtask", Value(Array{})},
        {"priorit", Value("x")},    {"createdAt", Value("x")},  {"todayData", Value("x")}, {"todayCounT", Value(1)},
        {"descriptio", Value("x")}, {"linkVerdicts", Value(Map{})}, {"rescheduleCounts", Value(1)},
        {"", Value("x")},           {"zzz", Value("x")},
    };
    // insert adds each look-alike beside the real fields without replacing any of them.
    for (const auto &[key, value] : lookalikes)
        data.insert(QLatin1String(key), value);

    // Each member is compared with the one value given to its key, so a member filled from the
    // wrong key shows up as a mismatch.
    const MTask task = read(data, QStringLiteral("t7"));
    EXPECT_EQ(task.id, QStringLiteral("t7"));
    EXPECT_EQ(task.text, QStringLiteral("Ship the deck"));
    EXPECT_EQ(task.ownerId, QStringLiteral("owner"));
    EXPECT_EQ(task.createdBy, QStringLiteral("creator"));
    EXPECT_EQ(task.year, 2026);
    EXPECT_EQ(task.quarter, 2);
    EXPECT_TRUE(task.done);
    EXPECT_EQ(task.doneAt, qint64(1767225600123));
    EXPECT_EQ(task.dueDate, QStringLiteral("2026-04-02"));
    EXPECT_EQ(task.todayDate, QStringLiteral("2026-04-01"));
    EXPECT_EQ(task.description, QStringLiteral("notes"));
    EXPECT_EQ(task.tags, (QStringList{QStringLiteral("b"), QStringLiteral("a")}));
    // A Subtask is built as id, text, done. The stored step has no done key, so done defaults to
    // false.
    EXPECT_EQ(task.subtasks, (QList<MTask::Subtask>{{QStringLiteral("s1"), QStringLiteral("Step"), false}}));
    ASSERT_TRUE(task.link.has_value());
    EXPECT_EQ(task.link->krId, QStringLiteral("kr"));
    EXPECT_EQ(task.repeatRule, QStringLiteral("weekly"));
    EXPECT_EQ(task.priority, QStringLiteral("high"));
    EXPECT_EQ(task.effort, QStringLiteral("quick"));
    EXPECT_EQ(task.rescheduleCount, 3);
    EXPECT_EQ(task.todayCount, 4);
    EXPECT_EQ(task.order, 7.5);
    // linkVerdict keeps the stored Map as it is.
    EXPECT_EQ(task.linkVerdict, (Map{{QStringLiteral("ok"), true}}));

    // The look-alikes alone make no task, and set nothing.
    Map others;
    for (const auto &[key, value] : lookalikes)
        others.insert(QLatin1String(key), value);
    // Without a text key the look-alikes make no task, however many other keys there are.
    EXPECT_FALSE(MTask::fromDocument(QStringLiteral("t8"), others).has_value());
    // With a title added, the result must equal a default MTask that has only id and text set. ==
    // skips the bookkeeping members (see the equality test), so those are checked one by one
    // below.
    others.insert(QStringLiteral("text"), QStringLiteral("Plan"));
    MTask plain;
    plain.id = QStringLiteral("t8");
    plain.text = QStringLiteral("Plan");
    const MTask read8 = read(others, QStringLiteral("t8"));
    EXPECT_TRUE(read8 == plain);
    EXPECT_EQ(read8.year, 0);
    EXPECT_EQ(read8.quarter, 0);
    EXPECT_EQ(read8.order, 0.0);
    EXPECT_EQ(read8.rescheduleCount, 0);
    EXPECT_EQ(read8.todayCount, 0);
    EXPECT_FALSE(read8.doneAt.has_value());
    EXPECT_FALSE(read8.linkVerdict.has_value());
    EXPECT_TRUE(read8.ownerId.isEmpty() && read8.createdBy.isEmpty());
}

TEST(TaskRecord, CreatorDefaultsToTheOwner)
{
    // An ownerId alone also fills createdBy. An explicit createdBy wins over the owner.
    EXPECT_EQ(read(withText({{QStringLiteral("ownerId"), QStringLiteral("u1")}})).createdBy, QStringLiteral("u1"));
    EXPECT_EQ(read(withText({{QStringLiteral("ownerId"), QStringLiteral("u1")}, {QStringLiteral("createdBy"), QStringLiteral("u2")}})).createdBy,
              QStringLiteral("u2"));
}

TEST(TaskRecord, NumbersAreReadAsTheirFieldsExpect)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Each case pairs a stored value with the integer it should read as. The same table is run for
    // quarter, so both fields follow one rule.
    struct Case
    {
        const char *name;
        Value year;
        qint64 expectedYear;
    } years[] = {
        {"integer", Value(2026), 2026},
        {"whole double", Value(2026.0), 2026},
        {"fraction cut toward zero", Value(2026.7), 2026},
        {"negative cut toward zero", Value(-1.5), -1},
        {"text", Value("2026"), 0},
        {"infinite", Value(inf), 0},
        {"not a number", Value(nan), 0},
        {"beyond 64 bits", Value(1e19), 0},
        {"2^63, one past the largest", Value(9223372036854775808.0), 0},
        {"-2^63, the smallest", Value(-9223372036854775808.0), std::numeric_limits<qint64>::min()},
    };
    // A double is cut toward zero when the result fits in 64 bits: 2026.7 reads as 2026 and -1.5
    // as -1. Text, infinities, NaN and anything at or beyond 2^63 read as 0. -2^63 fits exactly,
    // so it reads as the smallest qint64.
    for (const Case &c : years) {
        EXPECT_EQ(read(withText({{QStringLiteral("year"), c.year}})).year, c.expectedYear) << c.name;
        EXPECT_EQ(read(withText({{QStringLiteral("quarter"), c.year}})).quarter, c.expectedYear) << c.name;
    }

    // The same moment as an integer or with a sub-millisecond fraction.
    const qint64 millis = 1767225600123;
    // doneAt takes an integer or a double. Adding 0.5 to the count still gives the same
    // millisecond count. Infinity leaves doneAt absent rather than 0, unlike year.
    EXPECT_EQ(read(withText({{QStringLiteral("doneAt"), millis}})).doneAt, millis);
    EXPECT_EQ(read(withText({{QStringLiteral("doneAt"), double(millis) + 0.5}})).doneAt, millis);
    EXPECT_FALSE(read(withText({{QStringLiteral("doneAt"), inf}})).doneAt.has_value());

    // Counters take whole numbers only.
    EXPECT_EQ(read(withText({{QStringLiteral("rescheduleCount"), 2.5}})).rescheduleCount, 0);
    // Counters are stricter than year: 2.5 is rejected and read as 0 instead of being cut to 2,
    // while the whole double 3.0 is accepted.
    EXPECT_EQ(read(withText({{QStringLiteral("rescheduleCount"), 3.0}})).rescheduleCount, 3);
    EXPECT_EQ(read(withText({{QStringLiteral("todayCount"), 4}})).todayCount, 4);

    // The sort key takes either kind; a non-finite one reads as 0.
    EXPECT_EQ(read(withText({{QStringLiteral("order"), 3}})).order, 3.0);
    EXPECT_EQ(read(withText({{QStringLiteral("order"), 1.25}})).order, 1.25);
    EXPECT_EQ(read(withText({{QStringLiteral("order"), nan}})).order, 0.0);
    EXPECT_EQ(read(withText({{QStringLiteral("order"), -inf}})).order, 0.0);
}

TEST(TaskRecord, AListWithOneWrongElementCountsAsAbsent)
{
    // One non-string element throws out the whole tags list, not just that element. An empty array
    // also leaves tags empty. Valid tags keep their stored order, b before a, so they are not
    // sorted.
    EXPECT_TRUE(read(withText({{QStringLiteral("tags"), Array{QStringLiteral("a"), 1}}})).tags.isEmpty());
    EXPECT_TRUE(read(withText({{QStringLiteral("tags"), Array{}}})).tags.isEmpty());
    EXPECT_EQ(read(withText({{QStringLiteral("tags"), Array{QStringLiteral("b"), QStringLiteral("a")}}})).tags,
              (QStringList{QStringLiteral("b"), QStringLiteral("a")}));
    // One non-map element voids all steps, even though the first element alone would read fine.
    const Array steps{Map{{QStringLiteral("text"), QStringLiteral("A")}}, QStringLiteral("not a map")};
    EXPECT_TRUE(read(withText({{QStringLiteral("subtasks"), steps}})).subtasks.isEmpty());
}

TEST(TaskRecord, StepsWithoutTextAreLeftOutAndStepsWithoutIdGetAFreshOne)
{
    // Three steps: one without an id, one without text, and one with both and done set.
    const Map data = withText({{QStringLiteral("subtasks"),
                                Array{Map{{QStringLiteral("text"), QStringLiteral("A")}},
                                      Map{{QStringLiteral("id"), QStringLiteral("x")}},
                                      Map{{QStringLiteral("id"), QStringLiteral("y")}, {QStringLiteral("text"), QStringLiteral("B")},
                                          {QStringLiteral("done"), true}}}}});
    const MTask first = read(data);
    // The step with no text is dropped, so two remain, in their stored order.
    ASSERT_EQ(first.subtasks.size(), 2);
    EXPECT_EQ(first.subtasks[0].text, QStringLiteral("A"));
    EXPECT_FALSE(first.subtasks[0].done);
    // A generated id is upper-case hex in 8-4-4-4-12 groups, without braces.
    const QRegularExpression uuid(QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));
    EXPECT_TRUE(uuid.match(first.subtasks[0].id).hasMatch()) << first.subtasks[0].id.toStdString();
    EXPECT_EQ(first.subtasks[1], (MTask::Subtask{QStringLiteral("y"), QStringLiteral("B"), true}));

    // A second read of the same data gives the id-less step a new id. The two reads then compare
    // unequal, because == includes the steps' ids.
    const MTask second = read(data);
    EXPECT_NE(first.subtasks[0].id, second.subtasks[0].id);
    EXPECT_FALSE(first == second);
}

TEST(TaskRecord, ALinkNeedsAKeyResultOrObjectiveEntry)
{
    // A link needs a krId or objId key. A map with only a label, or a string in place of a map,
    // gives no link.
    EXPECT_FALSE(read(withText({{QStringLiteral("link"), Map{{QStringLiteral("label"), QStringLiteral("KR")}}}})).link.has_value());
    EXPECT_FALSE(read(withText({{QStringLiteral("link"), QStringLiteral("kr1")}})).link.has_value());

    // A krId key whose value is null still makes a link, with every member empty, so it equals a
    // default Link.
    const auto nullKr = read(withText({{QStringLiteral("link"), Map{{QStringLiteral("krId"), nullptr}}}})).link;
    ASSERT_TRUE(nullKr.has_value());
    EXPECT_EQ(*nullKr, MTask::Link{});

    // Inside a link, a field of the wrong type is dropped on its own: label 5 is left empty while
    // objId is kept. Lists behave differently and are voided whole.
    const auto partial = read(withText({{QStringLiteral("link"), Map{{QStringLiteral("objId"), QStringLiteral("o")},
                                                                     {QStringLiteral("label"), 5}}}})).link;
    ASSERT_TRUE(partial.has_value());
    EXPECT_EQ(partial->objId, QStringLiteral("o"));
    EXPECT_FALSE(partial->label.has_value());
    EXPECT_FALSE(partial->krId.has_value());
}

TEST(TaskRecord, CopiesShareTheirLinkWhichComparesByValue)
{
    const Map linked = withText({{QStringLiteral("link"), Map{{QStringLiteral("krId"), QStringLiteral("k1")},
                                                              {QStringLiteral("label"), QStringLiteral("Grow ARR")}}}});
    const MTask task = read(linked);
    ASSERT_TRUE(task.link);
    // The lists of tasks copy every task: the link is held once.
    MTask copy = task;
    // A copied task points at the same Link object as the original, so copying a task does not
    // copy its link.
    EXPECT_EQ(&*copy.link, &*task.link);
    // Read again, the same link is equal, and so is the task.
    const MTask again = read(linked);
    // A fresh read builds a separate Link, yet the two tasks compare equal, so == compares links
    // by content, not by address.
    EXPECT_NE(&*again.link, &*task.link);
    EXPECT_TRUE(again == task);
    EXPECT_EQ(again.link, (MTask::Link{std::nullopt, QStringLiteral("k1"), std::nullopt, QStringLiteral("Grow ARR")}));
    // A copy given another link leaves the task's as it was.
    copy.link = MTask::Link{std::nullopt, QStringLiteral("k1"), std::nullopt, QStringLiteral("Grow MRR")};
    EXPECT_FALSE(copy == task);
    EXPECT_EQ(task.link->label, QStringLiteral("Grow ARR"));
    copy.link = std::nullopt;
    EXPECT_FALSE(copy.link.has_value());
    EXPECT_FALSE(copy == task);
    // What a new task's inputs take: the value, or none.
    const std::optional<MTask::Link> taken = task.link;
    EXPECT_EQ(taken, *task.link);
    EXPECT_EQ(std::optional<MTask::Link>(copy.link), std::nullopt);
}

TEST(TaskRecord, EqualityIgnoresBookkeepingAndHashingUsesTheIdAlone)
{
    const Map base = withText({{QStringLiteral("dueDate"), QStringLiteral("2026-03-10")}});
    const MTask a = read(base);

    // Changing order, doneAt, the counters, year, ownerId or linkVerdict leaves == true and the
    // hash unchanged.
    Map bookkeeping = base;
    bookkeeping.insert(QStringLiteral("order"), 99.5);
    bookkeeping.insert(QStringLiteral("doneAt"), 5);
    bookkeeping.insert(QStringLiteral("rescheduleCount"), 3);
    bookkeeping.insert(QStringLiteral("todayCount"), 2);
    bookkeeping.insert(QStringLiteral("year"), 2030);
    bookkeeping.insert(QStringLiteral("ownerId"), QStringLiteral("someone"));
    bookkeeping.insert(QStringLiteral("linkVerdict"), Map{{QStringLiteral("ok"), true}});
    const MTask b = read(bookkeeping);
    EXPECT_TRUE(a == b);
    EXPECT_EQ(qHash(a), qHash(b));

    // Changing any one of these fields makes the tasks unequal. The hash stays the same because
    // qHash reads only the id.
    const std::pair<const char *, Value> visible[] = {
        {"text", Value("Other")},
        {"done", Value(true)},
        {"dueDate", Value("2026-03-11")},
        {"todayDate", Value("2026-03-10")},
        {"description", Value("notes")},
        {"tags", Value(Array{QStringLiteral("x")})},
        {"priority", Value("high")},
        {"effort", Value("quick")},
        {"repeat", Value("daily")},
        {"link", Value(Map{{QStringLiteral("krId"), QStringLiteral("k")}})},
        {"subtasks", Value(Array{Map{{QStringLiteral("id"), QStringLiteral("s")}, {QStringLiteral("text"), QStringLiteral("S")}}})},
    };
    for (const auto &[key, value] : visible) {
        Map changed = base;
        changed.insert(QLatin1String(key), value);
        const MTask c = read(changed);
        EXPECT_FALSE(a == c) << key;
        EXPECT_EQ(qHash(a), qHash(c)) << key;
    }
    // The same data under another id is a different task.
    EXPECT_FALSE(a == read(base, QStringLiteral("t2")));

    // a and b are equal and hash the same, so the set keeps only one of them.
    QSet<MTask> set{a, b};
    EXPECT_EQ(set.size(), 1);
}

TEST(TaskRecord, StepsDataKeepsOrderAndTheThreeKeys)
{
    MTask task;
    task.subtasks = {{QStringLiteral("s1"), QStringLiteral("Draft"), true}, {QStringLiteral("s2"), QStringLiteral("Send"), false}};
    // subtasksData writes each step as a map of exactly id, text and done, in list order. done is
    // written even when false, not left out.
    const Array data = MTask::subtasksData(task);
    ASSERT_EQ(data.size(), 2);
    EXPECT_EQ(data[0], Value(Map{{QStringLiteral("id"), QStringLiteral("s1")}, {QStringLiteral("text"), QStringLiteral("Draft")},
                                 {QStringLiteral("done"), true}}));
    EXPECT_EQ(data[1].toMap().value(QStringLiteral("done")), Value(false));
    EXPECT_EQ(data[1].toMap().size(), 3);
    // A task with no steps gives an empty array.
    EXPECT_TRUE(MTask::subtasksData(MTask{}).isEmpty());

    // What is written reads back as the same steps.
    Map stored = withText({{QStringLiteral("subtasks"), data}});
    // Each written step carries its id, so reading it back gives equal steps, ids included, with
    // no fresh ids made.
    EXPECT_EQ(read(stored).subtasks, task.subtasks);
}
