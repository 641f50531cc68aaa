// A document's fields as one sorted array: every change leaves the map as a
// QMap given the same changes would be, copies stay apart once written, and
// maps of any size and depth come back through both serializers in key order.
#include "ValuePrinting.h"

#include <local/LocalSerializer.h>
#include <remote/Serializer.h>

#include <gtest/gtest.h>

#include <QMap>
#include <QRandomGenerator>

#include <algorithm>
#include <functional>

using namespace docdb;
namespace v1 = google::firestore::v1;

namespace {

// What the map holds, walked through its iterators, as a QMap.
QMap<QString, Value> asQMap(const Map &map)
{
    // Each entry is inserted into a QMap, which keeps its own key order, so the result is a model
    // to compare against whatever order the map's iterators give.
    QMap<QString, Value> plain;
    for (auto it = map.constBegin(); it != map.constEnd(); ++it)
        plain.insert(it.key(), it.value());
    return plain;
}

// The map and a QMap agree on everything a reader can ask.
void expectSame(const Map &map, const QMap<QString, Value> &expected, const std::string &step)
{
    SCOPED_TRACE(step);
    // This is an ASSERT, not an EXPECT, because the walk below steps the map's iterator once per
    // expected entry and would run past the map's end if the sizes differed.
    ASSERT_EQ(map.size(), expected.size());
    EXPECT_EQ(map.isEmpty(), expected.isEmpty());
    EXPECT_EQ(map.keys(), expected.keys());
    EXPECT_EQ(map.values(), expected.values());
    // The map's iterator moves in lockstep with the QMap's, so its key order must be QMap's order:
    // QString comparison in UTF-16 code units.
    auto it = map.constBegin();
    for (auto want = expected.constBegin(); want != expected.constEnd(); ++want, ++it) {
        EXPECT_EQ(it.key(), want.key());
        EXPECT_EQ(*it, want.value());
        EXPECT_TRUE(map.contains(want.key()));
        EXPECT_EQ(map.value(want.key()), want.value());
        EXPECT_EQ(map.constFind(want.key()).key(), want.key());
    }
    // After as many steps as the QMap has entries, the map's iterator must sit at its end, so the
    // map holds nothing extra.
    EXPECT_TRUE(it == map.constEnd());
    // Walking back gives the same keys in reverse.
    QStringList backwards;
    // Stepping back from the end uses the iterator's decrement; prepending each key turns the
    // backward walk into forward order for the comparison.
    for (auto at = map.constEnd(); at != map.constBegin();)
        backwards.prepend((--at).key());
    EXPECT_EQ(backwards, expected.keys());
}

QString key(int i)
{
    // Names that sort differently as numbers and as text, with an empty one,
    // one past the BMP and one just below it (UTF-16 order puts the first
    // before the second), so the order is the texts' own.
    static const QStringList odd{QString(), QStringLiteral("\U0001F600"), QStringLiteral("\uFFFD"), QStringLiteral("ä")};
    // Indices 0 to 3 pick the odd names and every later index gives "f" and its number, so each
    // index is one distinct key: key(40) is "f40", and "f10" sorts before "f9".
    return i < odd.size() ? odd.at(i) : QStringLiteral("f%1").arg(i);
}

} // namespace

// Every step changes both the map and the QMap the same way, and the state carries from step to
// step, so each step works on what the earlier ones left.
TEST(DocDbFlatMap, ChangesLeaveTheMapAsAQMapWithTheSameChanges)
{
    struct Step
    {
        const char *name;
        std::function<void(Map &, QMap<QString, Value> &)> apply;
    };
    const Step steps[] = {
        {"insert in reverse order", [](Map &m, QMap<QString, Value> &q) {
             // Inserting from index 40 down to 0 makes most new keys land between existing ones in
             // text order rather than at one end.
             for (int i = 40; i >= 0; --i) {
                 m.insert(key(i), i);
                 q.insert(key(i), i);
             }
         }},
        {"replace at existing keys", [](Map &m, QMap<QString, Value> &q) {
             // Every third key gets text in place of its integer: the kind of value changes while
             // the size stays the same.
             for (int i = 0; i <= 40; i += 3) {
                 m.insert(key(i), QStringLiteral("r%1").arg(i));
                 q.insert(key(i), QStringLiteral("r%1").arg(i));
             }
         }},
        {"remove present and absent keys", [](Map &m, QMap<QString, Value> &q) {
             // The loop runs to 60 but only keys up to 40 were inserted, so indices 44 to 60 test
             // removing absent keys; both maps must report the same count.
             for (int i = 0; i <= 60; i += 4)
                 EXPECT_EQ(m.remove(key(i)), q.remove(key(i))) << i;
         }},
        {"take", [](Map &m, QMap<QString, Value> &q) {
             // Key 2 is taken twice and key 99 never existed, so the second take and the last one
             // must give the same default value that QMap's take gives.
             for (int i : {1, 2, 2, 99})
                 EXPECT_EQ(m.take(key(i)), q.take(key(i))) << i;
         }},
        {"operator[] makes and writes", [](Map &m, QMap<QString, Value> &q) {
             // Key 5 exists and is overwritten; key 0 was removed two steps earlier and keys 50
             // and 51 never existed, so operator[] must insert them.
             for (int i : {5, 50, 0, 51}) {
                 m[key(i)] = Array{i};
                 q[key(i)] = Array{i};
             }
             // For an absent key, operator[] inserts a null value and returns a reference to it;
             // the bare q[...] mirrors that insert.
             Value &made = m[key(70)];
             EXPECT_TRUE(made.isNull());
             q[key(70)];
         }},
        {"write through iterators", [](Map &m, QMap<QString, Value> &q) {
             // Assigning through it.value() must change the stored entry, not a copy, or the
             // comparison after this step fails.
             for (auto it = m.begin(); it != m.end(); ++it)
                 if (it.key().size() % 2)
                     it.value() = Map{{"k", it.key()}};
             for (auto it = q.begin(); it != q.end(); ++it)
                 if (it.key().size() % 2)
                     it.value() = Map{{"k", it.key()}};
             *m.find(key(3)) = true;
             *q.find(key(3)) = true;
         }},
        {"erase every other", [](Map &m, QMap<QString, Value> &q) {
             // erase returns the iterator to the following entry, so the loop advances only when
             // nothing was erased.
             for (auto it = m.begin(); it != m.end();)
                 it = it.key().endsWith(u'7') ? m.erase(it) : std::next(it);
             for (auto it = q.begin(); it != q.end();)
                 it = it.key().endsWith(u'7') ? q.erase(it) : std::next(it);
         }},
        {"insert another map over it", [](Map &m, QMap<QString, Value> &q) {
             // key(0) is the empty name and key(8) exists, so both are overwritten; "a" and "zz"
             // are new, placed before and after all the "f" keys.
             const Map other{{key(0), "over"}, {key(8), "over"}, {QStringLiteral("zz"), 1}, {QStringLiteral("a"), 2}};
             m.insert(other);
             q.insert(asQMap(other));
         }},
        {"random inserts and removes", [](Map &m, QMap<QString, Value> &q) {
             // The fixed seed repeats the same 3000 operations on every run; one in three removes
             // a key, and the rest insert or overwrite one of 200 keys.
             QRandomGenerator random(41);
             for (int n = 0; n < 3000; ++n) {
                 const QString k = key(int(random.bounded(200)));
                 if (random.bounded(3) == 0) {
                     EXPECT_EQ(m.remove(k), q.remove(k));
                 } else {
                     m.insert(k, n);
                     q.insert(k, n);
                 }
             }
         }},
        {"clear", [](Map &m, QMap<QString, Value> &q) {
             // Clearing leaves both maps empty; expectSame then checks the empty case, including
             // the backward walk over no entries.
             m.clear();
             q.clear();
         }},
    };
    Map map;
    QMap<QString, Value> expected;
    for (const Step &step : steps) {
        step.apply(map, expected);
        expectSame(map, expected, step.name);
        // What a lookup of an absent key gives.
        EXPECT_FALSE(map.contains(QStringLiteral("absent")));
        // value() with a default returns that default for an absent key and must not insert it,
        // which the contains check on the next pass confirms.
        EXPECT_EQ(map.value(QStringLiteral("absent"), 7), Value(7));
        EXPECT_TRUE(map.constFind(QStringLiteral("absent")) == map.constEnd());
    }
}

// Each write runs on a fresh copy of the same original; the original must be unchanged afterwards
// and the copy must differ from it.
TEST(DocDbFlatMap, ACopySharesUntilEitherSideWrites)
{
    const Map original{{"a", 1}, {"b", Map{{"c", 2}}}, {"d", 3}};
    const QMap<QString, Value> before = asQMap(original);
    const std::function<void(Map &)> writes[] = {
        [](Map &m) { m.insert("a", 9); },
        [](Map &m) { m.insert("aa", 9); },
        [](Map &m) { m["b"] = 9; },
        [](Map &m) { m.remove("d"); },
        [](Map &m) { m.take("a"); },
        [](Map &m) { m.begin().value() = 9; },
        [](Map &m) { *m.find("d") = 9; },
        [](Map &m) { m.erase(m.constFind("b")); },
        [](Map &m) { m.insert(Map{{"b", 9}}); },
        [](Map &m) { m.clear(); },
    };
    for (std::size_t i = 0; i < std::size(writes); ++i) {
        Map copy = original;
        // Right after copying, the copy's first key points at the same characters as the
        // original's: the copy shares its storage rather than duplicating it.
        EXPECT_EQ(copy.constBegin().key().constData(), original.constBegin().key().constData()) << i;
        writes[i](copy);
        expectSame(original, before, "the original after write " + std::to_string(i));
        // Every write listed changes the content, for example 1 becomes 9 at "a" and clear leaves
        // nothing, so the copy can never still equal the original.
        EXPECT_NE(copy, original) << i;
    }
}

TEST(DocDbFlatMap, EqualityIsByKeysAndValuesWhateverTheOrderOfBuilding)
{
    // NaN is unequal to itself as a double, yet both maps hold NaN at the same keys and must still
    // compare equal, so value equality treats NaN as equal to NaN.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    Map forwards, backwards;
    for (int i = 0; i < 20; ++i)
        forwards.insert(key(i), i % 2 ? Value(nan) : Value(Map{{"n", i}}));
    for (int i = 19; i >= 0; --i)
        backwards.insert(key(i), i % 2 ? Value(nan) : Value(Map{{"n", i}}));
    EXPECT_EQ(forwards, backwards);
    EXPECT_EQ(Value(forwards), Value(backwards));

    const struct
    {
        const char *name;
        Map map;
    } unequal[] = {
        {"a value", Map{{"a", 1}, {"b", 2}}},
        {"a kind", Map{{"a", 1}, {"b", 1.0}}},
        {"a key", Map{{"a", 1}, {"c", 1}}},
        {"one more", Map{{"a", 1}, {"b", 1}, {"c", 1}}},
        {"one less", Map{{"a", 1}}},
        {"nested", Map{{"a", 1}, {"b", Map{{"b", 1}}}}},
        {"empty", Map{}},
    };
    // Each map in the table differs from the base in one way; "a kind" shows that the integer 1
    // and the double 1.0 are unequal values.
    const Map base{{"a", 1}, {"b", 1}};
    for (const auto &c : unequal) {
        // Both orders of comparison are checked, so an equality that held in only one direction
        // would fail.
        EXPECT_NE(base, c.map) << c.name;
        EXPECT_NE(c.map, base) << c.name;
    }
    // Of keys given twice the last stays, as QMap's initializer list does.
    EXPECT_EQ((Map{{"a", 1}, {"b", 2}, {"a", 3}}), (Map{{"a", 3}, {"b", 2}}));
    // fromEntries takes unsorted entries with repeated keys: the last one given wins (z to 3, a to
    // 4) and the result is in key order.
    EXPECT_EQ(Map::fromEntries({{"z", 1}, {"a", 2}, {"z", 3}, {"a", 4}, {"m", 5}}), (Map{{"a", 4}, {"m", 5}, {"z", 3}}));
}

TEST(DocDbFlatMap, MapsOfAnySizeComeBackThroughBothSerializersInKeyOrder)
{
    Map huge;
    QRandomGenerator random(7);
    // Keys are random 32-bit numbers in base 36; a repeated key overwrites, so the map can hold
    // slightly fewer than 10000 entries.
    for (int i = 0; i < 10000; ++i)
        huge.insert(QString::number(random.generate(), 36), i);
    Map deep{{"leaf", 1}};
    // Each pass wraps the previous map under "d" and the depth, beside an empty key and an empty
    // map, giving 30 levels with empty names and empty maps at each.
    for (int depth = 0; depth < 30; ++depth)
        deep = Map{{QStringLiteral("d%1").arg(depth), deep}, {"", depth}, {"empty", Map{}}};
    const struct
    {
        const char *name;
        Map map;
    } cases[] = {
        {"empty", Map{}},
        {"one", Map{{"title", "t"}}},
        {"odd names", Map{{key(0), 0}, {key(1), 1}, {key(2), 2}, {key(3), 3}, {"a.b", 4}, {"`", 5}}},
        {"nested", deep},
        {"arrays of maps", Map{{"steps", Array{Map{{"id", "s1"}, {"done", false}}, Map{}, Map{{"id", "s2"}}}}}},
        {"ten thousand fields", huge},
    };
    remote::Serializer wire(QStringLiteral("projects/p/databases/(default)/documents"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<Map> local = local::LocalSerializer::decodeFields(local::LocalSerializer::encodeFields(c.map));
        ASSERT_TRUE(local);
        EXPECT_EQ(*local, c.map);
        // Equal content alone would not show order, so the decoded keys must also come back in
        // QMap's order.
        EXPECT_EQ(local->keys(), asQMap(c.map).keys());

        v1::Value proto;
        ASSERT_FALSE(wire.encodeValue(Value(c.map), &proto));
        // The wire's map is a hash: its order is not the keys'.
        const Map remote = wire.decodeFields(proto.map_value().fields());
        EXPECT_EQ(remote, c.map);
        EXPECT_EQ(remote.keys(), asQMap(c.map).keys());
        // sameFields compares the protobuf fields with the map directly, without decoding them
        // first.
        EXPECT_TRUE(wire.sameFields(proto.map_value().fields(), c.map));
    }
}

TEST(DocDbFlatMap, AStoredBlobWithNamesOutOfOrderReadsInOrderAndANameTwiceIsRefused)
{
    // Written by hand: {"b": 1, "a": 2} and {"b": 1, "a": 2, "b": 3}, names
    // not in the order this writer keeps.
    const QByteArray outOfOrder = QByteArray::fromHex("01" "00000002" "00000002" "0062" "02" "0000000000000001"
                                                      "00000002" "0061" "02" "0000000000000002");
    const QByteArray twice = QByteArray::fromHex("01" "00000003" "00000002" "0062" "02" "0000000000000001"
                                                 "00000002" "0061" "02" "0000000000000002"
                                                 "00000002" "0062" "02" "0000000000000003");
    // Each blob is decoded once without a shared text table (null) and once with a fresh one;
    // deleting the pointer at the end of a pass does nothing in the null pass.
    for (local::LocalSerializer::SharedText *shared : {static_cast<local::LocalSerializer::SharedText *>(nullptr),
                                                       new local::LocalSerializer::SharedText}) {
        const std::optional<Map> read = local::LocalSerializer::decodeFields(outOfOrder, shared);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->keys(), (QStringList{"a", "b"}));
        EXPECT_EQ(*read, (Map{{"a", 2}, {"b", 1}}));
        // A name given twice makes decoding fail as a whole, with or without the table.
        EXPECT_FALSE(local::LocalSerializer::decodeFields(twice, shared));
        delete shared;
    }
}
