// Field values on their own: what equality and conversions promise at the
// edges of their ranges.
#include <Value.h>

#include <gtest/gtest.h>

#include <limits>

using namespace docdb;

TEST(DocDbValue, TimestampMillisHoldAtTheEndsOfTheRange)
{
    constexpr qint64 largest = std::numeric_limits<qint64>::max();
    constexpr qint64 smallest = std::numeric_limits<qint64>::min();
    struct Case { Timestamp moment; qint64 millis; };
    const Case cases[] = {
        {{1700000000, 999999999}, 1700000000999}, {{-1, 500000000}, -500},
        {{9223372036854775, 807000000}, largest}, {{9223372036854775, 808000000}, largest},
        {{9223372036854776, 0}, largest}, {{largest, 999999999}, largest},
        {{-9223372036854776, 0}, smallest}, {{smallest, 0}, smallest},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.moment.millis(), c.millis) << c.moment.seconds << "s " << c.moment.nanos << "ns";
}

TEST(DocDbValue, NaNEqualsItselfInEveryKind)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Built twice, so the containers share nothing that would let them skip the comparison.
    auto values = [nan] {
        return QList<Value>{Value(nan), Value(GeoPoint{nan, 1}), Value(GeoPoint{1, nan}), Value(Array{nan}),
                            Value(Map{{"at", GeoPoint{nan, nan}}})};
    };
    const QList<Value> first = values(), second = values();
    for (qsizetype i = 0; i < first.size(); ++i)
        EXPECT_EQ(first[i], second[i]) << int(first[i].kind());
    EXPECT_NE(Value(GeoPoint{nan, 1}), Value(GeoPoint{nan, 2}));
}
