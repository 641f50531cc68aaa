// Field names taken from the one table: documents decoded apart, on any
// thread and from either serializer, hold one copy of each name.
#include "ValuePrinting.h"

#include <local/LocalSerializer.h>
#include <model/FieldNames.h>
#include <remote/Serializer.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

using namespace docdb;
namespace v1 = google::firestore::v1;

TEST(DocDbFieldNames, DocumentsDecodedApartShareEachFieldName)
{
    // Decoded in separate runs, as separate chunks of a cache read are, and
    // from the wire: one text for each name, nested ones included.
    const Map task{{"title", "a"}, {"dueDate", "2026-01-01"}, {"link", Map{{"objId", "o1"}}}};
    const QByteArray blob = local::LocalSerializer::encodeFields(task);
    local::LocalSerializer::SharedText firstRun, secondRun;
    const std::optional<Map> first = local::LocalSerializer::decodeFields(blob, &firstRun);
    const std::optional<Map> second = local::LocalSerializer::decodeFields(blob, &secondRun);
    const std::optional<Map> alone = local::LocalSerializer::decodeFields(blob);
    remote::Serializer wire(QStringLiteral("projects/p/databases/(default)/documents"));
    v1::Value proto;
    ASSERT_FALSE(wire.encodeValue(Value(task), &proto));
    const Map remote = wire.decodeFields(proto.map_value().fields());
    ASSERT_TRUE(first && second && alone);
    for (const Map *other : {&*second, &*alone, &remote}) {
        EXPECT_EQ(*other, task);
        for (auto it = first->constBegin(), at = other->constBegin(); it != first->constEnd(); ++it, ++at)
            EXPECT_EQ(it.key().constData(), at.key().constData()) << it.key().toStdString();
        EXPECT_EQ(first->value("link").mapIf()->constBegin().key().constData(),
                  other->value("link").mapIf()->constBegin().key().constData());
    }
    // A name longer than the table keeps is read right, as its own copy.
    const QString longName(model::FieldNames::kMaxLength + 1, u'n');
    const std::optional<Map> longOnce = local::LocalSerializer::decodeFields(local::LocalSerializer::encodeFields({{longName, 1}}));
    ASSERT_TRUE(longOnce);
    EXPECT_EQ(longOnce->keys(), QStringList{longName});
}

TEST(DocDbFieldNames, ThreadsThatDecodeAtOnceGetOneCopyOfEachName)
{
    // Every thread decodes the same names, each run in its own order; all
    // end with the same copies.
    constexpr int kThreads = 4;
    constexpr int kNames = 300;
    std::vector<std::vector<QString>> seen(kThreads, std::vector<QString>(kNames));
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t, &seen] {
            for (int round = 0; round < 20; ++round)
                for (int n = 0; n < kNames; ++n) {
                    const int i = (n * (2 * t + 1) + round) % kNames;
                    const std::string name = "concurrent" + std::to_string(i);
                    seen[t][i] = (n + t) % 2 ? model::FieldNames::fromUtf8(name)
                                             : model::FieldNames::shared(QString::fromStdString(name));
                }
        });
    for (std::thread &thread : threads)
        thread.join();
    for (int i = 0; i < kNames; ++i)
        for (int t = 0; t < kThreads; ++t) {
            EXPECT_EQ(seen[t][i], QStringLiteral("concurrent%1").arg(i));
            EXPECT_EQ(seen[t][i].constData(), seen[0][i].constData()) << t << " " << i;
        }
}
