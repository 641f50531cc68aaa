/*
 * Implements value equality and the timestamp conversions. Doubles and geo point coordinates count
 * as equal when both are NaN. Converting to milliseconds clamps instead of wrapping, and
 * converting from them floors.
 */
#include "Value.h"

#include <QtNumeric>

#include <cmath>
#include <limits>

namespace docdb {

namespace {

bool sameDouble(double a, double b)
{
    return a == b || (std::isnan(a) && std::isnan(b));
}

} // namespace

qint64 Timestamp::millis() const
{
    constexpr qint64 largest = std::numeric_limits<qint64>::max();
    constexpr qint64 smallest = std::numeric_limits<qint64>::min();
    qint64 whole = 0;
    // On overflow the result clamps to the qint64 end on the sign's side: seconds of 10^16 times
    // 1000 gives the largest value.
    if (qMulOverflow(seconds, qint64(1000), &whole))
        return seconds > 0 ? largest : smallest;
    qint64 result = 0;
    if (qAddOverflow(whole, qint64(nanos / 1000000), &result))
        return nanos > 0 ? largest : smallest;
    return result;
}

bool GeoPoint::operator==(const GeoPoint &other) const
{
    return sameDouble(latitude, other.latitude) && sameDouble(longitude, other.longitude);
}

Timestamp Timestamp::fromMillis(qint64 millis)
{
    qint64 seconds = millis / 1000;
    qint64 rest = millis % 1000;
    // Division truncates toward zero, so -1500 ms gives -1 s and -500; moving to -2 s and 500 ms
    // keeps nanos non-negative.
    if (rest < 0) {
        rest += 1000;
        seconds -= 1;
    }
    return Timestamp{seconds, qint32(rest * 1000000)};
}

bool Value::operator==(const Value &other) const
{
    // Different kinds are never equal here, so integer 1 and double 1.0 differ.
    if (kind() != other.kind())
        return false;
    // NaN equals NaN here so a document compares equal to itself.
    if (isDouble())
        return sameDouble(toDouble(), other.toDouble());
    return m_data == other.m_data;
}

} // namespace docdb
