#include "QueryMatcher.h"

#include <cmath>

namespace docdb::core {

namespace {
int typeOrder(const Value &value)
{
    switch (value.kind()) {
    case Value::Kind::Null: return 0;
    case Value::Kind::Bool: return 1;
    case Value::Kind::Integer:
    case Value::Kind::Double: return 2;
    case Value::Kind::Timestamp:
    case Value::Kind::ServerTimestamp: return 3;
    case Value::Kind::String: return 4;
    case Value::Kind::Bytes: return 5;
    case Value::Kind::Reference: return 6;
    case Value::Kind::GeoPoint: return 7;
    case Value::Kind::Array: return 8;
    case Value::Kind::Map: return 9;
    }
    return 10;
}

template<typename T>
int threeWay(const T &a, const T &b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

int compareNumbers(const Value &a, const Value &b)
{
    if (a.isInteger() && b.isInteger())
        return threeWay(a.toInteger(), b.toInteger());
    const double x = a.isInteger() ? double(a.toInteger()) : a.toDouble();
    const double y = b.isInteger() ? double(b.toInteger()) : b.toDouble();
    // NaN sorts before every other number.
    if (std::isnan(x) || std::isnan(y))
        return std::isnan(x) && std::isnan(y) ? 0 : (std::isnan(x) ? -1 : 1);
    return threeWay(x, y);
}

bool isNaN(const Value &value)
{
    return value.isDouble() && std::isnan(value.toDouble());
}
}

int compareValues(const Value &a, const Value &b)
{
    if (int order = threeWay(typeOrder(a), typeOrder(b)))
        return order;
    switch (a.kind()) {
    case Value::Kind::Null:
    case Value::Kind::ServerTimestamp: return 0;
    case Value::Kind::Bool: return threeWay(a.toBool(), b.toBool());
    case Value::Kind::Integer:
    case Value::Kind::Double: return compareNumbers(a, b);
    case Value::Kind::Timestamp:
        return b.isServerTimestamp() ? -1 : threeWay(a.toTimestamp(), b.toTimestamp());
    case Value::Kind::String: return threeWay(a.toString().toUtf8(), b.toString().toUtf8());
    case Value::Kind::Bytes: return threeWay(a.toBytes(), b.toBytes());
    case Value::Kind::Reference: {
        const QStringList x = a.toReference().path.split(QLatin1Char('/'));
        const QStringList y = b.toReference().path.split(QLatin1Char('/'));
        for (qsizetype i = 0; i < qMin(x.size(), y.size()); ++i)
            if (int order = threeWay(x[i].toUtf8(), y[i].toUtf8()))
                return order;
        return threeWay(x.size(), y.size());
    }
    case Value::Kind::GeoPoint:
        if (int order = threeWay(a.toGeoPoint().latitude, b.toGeoPoint().latitude))
            return order;
        return threeWay(a.toGeoPoint().longitude, b.toGeoPoint().longitude);
    case Value::Kind::Array: {
        const Array &x = *a.arrayIf(), &y = *b.arrayIf();
        for (qsizetype i = 0; i < qMin(x.size(), y.size()); ++i)
            if (int order = compareValues(x[i], y[i]))
                return order;
        return threeWay(x.size(), y.size());
    }
    case Value::Kind::Map: {
        const Map &x = *a.mapIf(), &y = *b.mapIf();
        auto i = x.begin(), j = y.begin();
        for (; i != x.end() && j != y.end(); ++i, ++j) {
            if (int order = threeWay(i.key().toUtf8(), j.key().toUtf8()))
                return order;
            if (int order = compareValues(i.value(), j.value()))
                return order;
        }
        return threeWay(x.size(), y.size());
    }
    }
    return 0;
}

bool QueryMatcher::matches(const DocumentSnapshot &document) const
{
    if (!document.exists || document.path.section(QLatin1Char('/'), 0, -2) != m_shape.collection.toString())
        return false;
    for (const model::FieldFilter &filter : m_shape.filters) {
        auto it = document.data.constFind(filter.field);
        if (it == document.data.constEnd())
            return false;
        const Value &value = it.value();
        if (filter.op == model::FieldFilter::Op::Equal) {
            if (filter.value.isNull() ? !value.isNull() : (isNaN(value) || compareValues(value, filter.value) != 0))
                return false;
        } else {
            if (typeOrder(value) != typeOrder(filter.value) || isNaN(value) || isNaN(filter.value)
                || compareValues(value, filter.value) < 0)
                return false;
        }
    }
    // A document without an ordered field is not in the results.
    for (const model::OrderBy &order : m_shape.orders)
        if (!document.data.contains(order.field))
            return false;
    return true;
}

bool QueryMatcher::lessThan(const DocumentSnapshot &a, const DocumentSnapshot &b) const
{
    for (const model::OrderBy &order : m_shape.orders) {
        int c = compareValues(a.data.value(order.field), b.data.value(order.field));
        if (c)
            return order.descending ? c > 0 : c < 0;
    }
    const bool descending = !m_shape.orders.isEmpty() && m_shape.orders.last().descending;
    const int c = compareValues(Value(Reference{a.path}), Value(Reference{b.path}));
    return descending ? c > 0 : c < 0;
}

} // namespace docdb::core
