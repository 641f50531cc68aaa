// The local store's encoding on its own: every value comes back as it was,
// and a damaged blob is refused rather than guessed at; a read of many rows
// decodes to what one decode after another gives.
#include "ValuePrinting.h"

#include <local/DocumentRows.h>
#include <local/LocalSerializer.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace docdb;

namespace {

const Map everyKind{
    {"null", Value()},
    {"bool", true},
    {"int", std::numeric_limits<qint64>::min()},
    {"double", 2.0},
    {"negativeZero", -0.0},
    {"timestamp", Timestamp{-1, 999999999}},
    {"string", QStringLiteral("ä\0b")},
    {"empty", QString()},
    {"bytes", QByteArray("\0\xff", 2)},
    {"reference", Reference{"orgs/o1"}},
    {"geo", GeoPoint{-90, 180}},
    {"array", Array{Value(), Array{}, Map{}, 1, 1.0}},
    {"map", Map{{"", 1}, {"reply", Map{{"at", ServerTimestamp{}}, {"text", "t"}}}}},
    {"stamp", ServerTimestamp{}},
};

} // namespace

TEST(DocDbLocalSerializer, FieldsAndWritesComeBackUnchanged)
{
    const std::optional<Map> fields = local::LocalSerializer::decodeFields(local::LocalSerializer::encodeFields(everyKind));
    ASSERT_TRUE(fields);
    EXPECT_EQ(*fields, everyKind);
    // Integers and doubles stay apart; -0.0 keeps its sign.
    EXPECT_TRUE(fields->value("array").toArray().at(3).isInteger());
    EXPECT_TRUE(fields->value("array").toArray().at(4).isDouble());
    EXPECT_TRUE(std::signbit(fields->value("negativeZero").toDouble()));

    const Map nan{{"nan", std::numeric_limits<double>::quiet_NaN()}};
    EXPECT_EQ(local::LocalSerializer::decodeFields(local::LocalSerializer::encodeFields(nan)), nan);

    const QList<model::Mutation> writes{
        {"tasks/a", model::Mutation::Kind::Set, everyKind},
        {"tasks/b", model::Mutation::Kind::Merge, {{"title", "b"}}},
        {"tasks/c", model::Mutation::Kind::Update, {{"done", true}, {"doneAt", ServerTimestamp{}}}},
        {"tasks/d", model::Mutation::Kind::Delete, {}},
        {"tasks/e", model::Mutation::Kind::Create, {{"title", "e"}}},
    };
    const std::optional<QList<model::Mutation>> back =
        local::LocalSerializer::decodeMutations(local::LocalSerializer::encodeMutations(writes));
    ASSERT_TRUE(back);
    ASSERT_EQ(back->size(), writes.size());
    EXPECT_EQ(*back, writes);
}

TEST(DocDbLocalSerializer, DamagedBlobsAreRefused)
{
    const QByteArray good = local::LocalSerializer::encodeFields(everyKind);
    QByteArray trailing = good;
    trailing.append('\0');
    QByteArray otherFormat = good;
    otherFormat[0] = char(otherFormat[0] + 1);
    // A map claiming four billion entries in a few bytes.
    const QByteArray hugeCount = QByteArray::fromHex("01ffffffff");
    // {"": [[[...]]]} nested far deeper than any document: refused, not a stack overflow.
    QByteArray deep = QByteArray::fromHex("01" "00000001" "00000000");
    for (int i = 0; i < 100000; ++i)
        deep += QByteArray::fromHex("09" "00000001");
    deep += QByteArray::fromHex("00");
    const struct
    {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"empty", QByteArray()},
        {"trailing byte", trailing},
        {"other format", otherFormat},
        {"huge count", hugeCount},
        {"unknown tag", QByteArray::fromHex("01" "00000001" "00000000" "7f")},
        {"too deep", deep},
        {"a name twice", QByteArray::fromHex("01" "00000002" "00000002" "0061" "00" "00000002" "0061" "01" "01")},
    };
    for (const auto &c : cases)
        EXPECT_FALSE(local::LocalSerializer::decodeFields(c.bytes)) << c.name;
    // Cut short anywhere.
    for (qsizetype length = 0; length < good.size(); ++length)
        EXPECT_FALSE(local::LocalSerializer::decodeFields(good.left(length))) << "cut at " << length;
    EXPECT_FALSE(local::LocalSerializer::decodeMutations(QByteArray::fromHex("01" "00000001" "09")));
}

TEST(DocDbLocalSerializer, DocumentsDecodedInARunShareTheirNamesAndShortTexts)
{
    local::LocalSerializer::SharedText shared;
    const Map second{{"map", Map{{"reply", 2}}}, {"string", everyKind.value("string")}, {"zeta", 1}};
    const QByteArray blobs[] = {local::LocalSerializer::encodeFields(everyKind), local::LocalSerializer::encodeFields(second)};
    std::optional<Map> first = local::LocalSerializer::decodeFields(blobs[0], &shared);
    std::optional<Map> next = local::LocalSerializer::decodeFields(blobs[1], &shared);
    ASSERT_TRUE(first && next);
    EXPECT_EQ(*first, everyKind);
    EXPECT_EQ(*next, second);
    // One text for a name, in both documents.
    EXPECT_EQ(first->constFind("string").key().constData(), next->constFind("string").key().constData());
    EXPECT_EQ(first->value("map").toMap().constFind("reply").key().constData(),
              next->value("map").toMap().constFind("reply").key().constData());
    // And one text for a short value.
    EXPECT_EQ(first->value("string").stringIf()->constData(), next->value("string").stringIf()->constData());
    // A damaged blob is refused the same way with names at hand.
    for (qsizetype length = 0; length < blobs[1].size(); ++length)
        EXPECT_FALSE(local::LocalSerializer::decodeFields(blobs[1].left(length), &shared)) << "cut at " << length;
}

TEST(DocDbLocalSerializer, ShortTextsThatMeetInTheSharedTableStayApart)
{
    // Far more short texts than the table has room for, of every length it
    // keeps and around it, many in the same slot: each reads back as itself.
    local::LocalSerializer::SharedText shared;
    QList<Map> documents;
    for (int i = 0; i < 3000; ++i) {
        const QString text = QString::number(i * 7919, 36).repeated(1 + i % 9).left(1 + i % 18);
        documents.append({{"owner", "U"}, {"text", text}, {"tags", Array{text.left(1 + i % 3), QString(text).replace('1', u'ä')}}});
    }
    for (const Map &document : std::as_const(documents))
        EXPECT_EQ(local::LocalSerializer::decodeFields(local::LocalSerializer::encodeFields(document), &shared), document);
}

TEST(DocDbLocalSerializer, ReadsOfRowsDecodeAsOneDecodeAfterAnotherInRowOrder)
{
    // Reads of one row, of a few, and of many more than one worker's share,
    // with missing and damaged documents among them: every document comes
    // back as decoding its row alone gives it, in the order added.
    struct Row
    {
        QByteArray path;
        bool exists;
        Timestamp updateTime;
        QByteArray contents;
    };
    for (const int count : {1, 3, 2500}) {
        SCOPED_TRACE(count);
        QList<Row> rows;
        for (int i = 0; i < count; ++i) {
            const QString text = QString::number(i * 7919, 36).left(1 + i % 18);
            QByteArray contents = local::LocalSerializer::encodeFields(
                {{"n", i}, {"owner", "U"}, {"text", text}, {"tags", Array{text.left(2), "work"}}});
            if (i % 97 == 5)
                contents.chop(1 + i % 3); // cut short
            rows.append({QStringLiteral("orgs/o%1/tasks/t%2").arg(i % 3).arg(count - i).toUtf8(), i % 7 != 6,
                         Timestamp{i, i % 1000}, contents});
        }
        local::DocumentRows read;
        for (const Row &row : std::as_const(rows))
            read.add(row.path, row.exists, row.updateTime, row.contents);
        QList<DocumentSnapshot> documents;
        const int damaged = read.take([&](DocumentSnapshot &document) { documents.append(document); });
        ASSERT_EQ(documents.size(), rows.size());
        int expectDamaged = 0;
        for (qsizetype i = 0; i < rows.size(); ++i) {
            const Row &row = rows[i];
            const DocumentSnapshot &document = documents[i];
            const std::optional<Map> fields = local::LocalSerializer::decodeFields(row.contents);
            expectDamaged += row.exists && !fields;
            EXPECT_EQ(document.path, QString::fromUtf8(row.path));
            EXPECT_EQ(document.id, QString::fromUtf8(row.path).section('/', -1));
            EXPECT_EQ(document.exists, row.exists);
            EXPECT_EQ(document.updateTime, row.updateTime);
            EXPECT_EQ(document.data, row.exists && fields ? *fields : Map()) << row.path.constData();
        }
        EXPECT_EQ(damaged, expectDamaged);
    }
}
