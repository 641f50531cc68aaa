#include "Value.h"

#include <cmath>

namespace docdb {

Timestamp Timestamp::fromMillis(qint64 millis)
{
    qint64 seconds = millis / 1000;
    qint64 rest = millis % 1000;
    if (rest < 0) {
        rest += 1000;
        seconds -= 1;
    }
    return Timestamp{seconds, qint32(rest * 1000000)};
}

bool Value::operator==(const Value &other) const
{
    if (kind() != other.kind())
        return false;
    // NaN equals NaN here so a document compares equal to itself.
    if (isDouble()) {
        const double a = toDouble(), b = other.toDouble();
        return a == b || (std::isnan(a) && std::isnan(b));
    }
    return m_data == other.m_data;
}

} // namespace docdb
