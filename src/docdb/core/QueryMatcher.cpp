/*
 * Decides which documents a query holds and in what order. Values compare across kinds by a fixed
 * rank, then within their kind; strings compare in code point order and paths segment by segment.
 * matches() checks collection membership, the filters and the ordered fields, and can fill a
 * SortKey. The key caches its first ordered value so compareFirst can often skip compareValues.
 * lessThan walks the orders and breaks ties by id or path.
 */
#include "QueryMatcher.h"

#include <cmath>

namespace docdb::core {

namespace {
// The one rank that integers and doubles share; compareFirst takes its numeric path only for this
// rank.
constexpr int kNumberOrder = 2;

// A pending server timestamp ranks with timestamps. Integers and doubles share a rank, so 1 and
// 1.5 compare by value.
int typeOrder(const Value &value)
{
    switch (value.kind()) {
    case Value::Kind::Null: return 0;
    case Value::Kind::Bool: return 1;
    case Value::Kind::Integer:
    case Value::Kind::Double: return kNumberOrder;
    case Value::Kind::Timestamp:
    case Value::Kind::ServerTimestamp: return 3;
    case Value::Kind::String: return 4;
    case Value::Kind::Bytes: return 5;
    case Value::Kind::Reference: return 6;
    case Value::Kind::GeoPoint: return 7;
    case Value::Kind::Array: return 8;
    case Value::Kind::Map: return 9;
    }
    // Reached only by a kind outside the listed enumerators.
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

// The filters use this to reject NaN on either side.
bool isNaN(const Value &value)
{
    return value.isDouble() && std::isnan(value.toDouble());
}

// UTF-16 units in the order of their code points: surrogates stand for code
// points above U+FFFF and sort after U+E000..U+FFFF.
char16_t codePointOrder(char16_t unit)
{
    // For example, U+E000 maps to 0xD800 and U+D800 maps to 0xF800, so every surrogate sorts above
    // U+E000..U+FFFF (0xD800..0xF7FF). Units below U+D800 keep their value.
    if (unit >= 0xE000)
        return char16_t(unit - 0x800);
    if (unit >= 0xD800)
        return char16_t(unit + 0x2000);
    return unit;
}

// A static null that sortKey points at for a missing ordered field, so the pointer stays valid
// after the call.
const Value &nullValue()
{
    static const Value null;
    return null;
}
}

// Compares unit by unit in code point order. When one string is a prefix of the other, the shorter
// comes first: "ab" before "abc".
int compareText(QStringView a, QStringView b)
{
    const qsizetype common = qMin(a.size(), b.size());
    for (qsizetype i = 0; i < common; ++i) {
        const char16_t x = a[i].unicode(), y = b[i].unicode();
        if (x != y)
            return codePointOrder(x) < codePointOrder(y) ? -1 : 1;
    }
    return threeWay(a.size(), b.size());
}

// Segment-wise comparison puts "a/b" before "a-b", although plain text would put '-' (0x2D) before
// '/' (0x2F).
int comparePaths(QStringView a, QStringView b)
{
    qsizetype i = 0, j = 0;
    for (;;) {
        qsizetype endA = a.indexOf(QLatin1Char('/'), i), endB = b.indexOf(QLatin1Char('/'), j);
        if (endA < 0)
            endA = a.size();
        if (endB < 0)
            endB = b.size();
        if (int order = compareText(a.sliced(i, endA - i), b.sliced(j, endB - j)))
            return order;
        // With equal segments so far, the path that ends first sorts first; if both end together
        // they are equal.
        const bool lastA = endA == a.size(), lastB = endB == b.size();
        if (lastA || lastB)
            return lastA == lastB ? 0 : (lastA ? -1 : 1);
        i = endA + 1;
        j = endB + 1;
    }
}

// Ranks decide first, so any null sorts before any bool or number. Only same-rank pairs reach the
// switch.
int compareValues(const Value &a, const Value &b)
{
    if (int order = threeWay(typeOrder(a), typeOrder(b)))
        return order;
    switch (a.kind()) {
    case Value::Kind::Null:
    // Null equals null, and a pending server timestamp on the left equals anything of its rank.
    case Value::Kind::ServerTimestamp: return 0;
    case Value::Kind::Bool: return threeWay(a.toBool(), b.toBool());
    case Value::Kind::Integer:
    case Value::Kind::Double: return compareNumbers(a, b);
    case Value::Kind::Timestamp:
        return b.isServerTimestamp() ? -1 : threeWay(a.toTimestamp(), b.toTimestamp());
    case Value::Kind::String: return compareText(*a.stringIf(), *b.stringIf());
    // Bytes use QByteArray's own ordering.
    case Value::Kind::Bytes: return threeWay(a.toBytes(), b.toBytes());
    case Value::Kind::Reference: return comparePaths(a.referenceIf()->path, b.referenceIf()->path);
    case Value::Kind::GeoPoint:
        // Latitude decides first and longitude breaks ties.
        if (int order = threeWay(a.toGeoPoint().latitude, b.toGeoPoint().latitude))
            return order;
        return threeWay(a.toGeoPoint().longitude, b.toGeoPoint().longitude);
    // Element by element; a proper prefix sorts first: [1] before [1, 0].
    case Value::Kind::Array: {
        const Array &x = *a.arrayIf(), &y = *b.arrayIf();
        for (qsizetype i = 0; i < qMin(x.size(), y.size()); ++i)
            if (int order = compareValues(x[i], y[i]))
                return order;
        return threeWay(x.size(), y.size());
    }
    case Value::Kind::Map: {
        // Walks both maps in key order, comparing key then value for each entry; a map whose
        // entries run out first sorts first.
        const Map &x = *a.mapIf(), &y = *b.mapIf();
        auto i = x.begin(), j = y.begin();
        for (; i != x.end() && j != y.end(); ++i, ++j) {
            if (int order = compareText(i.key(), j.key()))
                return order;
            if (int order = compareValues(i.value(), j.value()))
                return order;
        }
        return threeWay(x.size(), y.size());
    }
    }
    return 0;
}

// The prefix is the collection path plus '/', which lets matches() test membership with one slice
// and one search.
QueryMatcher::QueryMatcher(model::QueryShape shape)
    : m_shape(std::move(shape)),
      m_firstDescending(!m_shape.orders.isEmpty() && m_shape.orders.first().descending),
      m_prefix(m_shape.collection.toString() + QLatin1Char('/'))
{
}

bool QueryMatcher::matches(const DocumentSnapshot &document, SortKey *key) const
{
    // Directly in the collection: its path is the prefix and one more segment.
    // (The prefix compared as equal text: startsWith costs more than the rest.)
    if (!document.exists || document.path.size() < m_prefix.size()
        || QStringView(document.path).first(m_prefix.size()) != m_prefix
        || document.path.indexOf(QLatin1Char('/'), m_prefix.size()) >= 0)
        return false;
    for (const model::FieldFilter &filter : m_shape.filters) {
        // A missing filtered field fails every filter, including equality to null.
        auto it = document.data.constFind(filter.field);
        if (it == document.data.constEnd())
            return false;
        const Value &value = it.value();
        if (filter.op == model::FieldFilter::Op::Equal) {
            // Equality to null matches only a stored null. Otherwise NaN never matches, and values
            // compare with compareValues, so integer 3 equals double 3.0.
            if (filter.value.isNull() ? !value.isNull() : (isNaN(value) || compareValues(value, filter.value) != 0))
                return false;
        } else {
            // Greater-or-equal stays within the bound's rank, so a string never passes a number
            // bound. NaN on either side fails.
            if (typeOrder(value) != typeOrder(filter.value) || isNaN(value) || isNaN(filter.value)
                || compareValues(value, filter.value) < 0)
                return false;
        }
    }
    // A document without an ordered field is not in the results.
    if (key) {
        // The id and the value pointers point into the document, so the key must not outlive it.
        key->path = document.path;
        key->id = QStringView(document.path).sliced(m_prefix.size());
    }
    // Each ordered value is stored by pointer, in order of the orders.
    for (const model::OrderBy &order : m_shape.orders) {
        auto it = document.data.constFind(order.field);
        if (it == document.data.constEnd())
            return false;
        if (key)
            key->values.append(&it.value());
    }
    // Caches the first ordered value for compareFirst.
    if (key)
        setLead(*key);
    return true;
}

bool QueryMatcher::matches(const DocumentSnapshot &document) const
{
    return matches(document, nullptr);
}

// Builds a key for any document, unlike matches(). A missing ordered field counts as null, and the
// id stays empty unless the path sits directly in the collection, which makes lessThan compare
// whole paths.
QueryMatcher::SortKey QueryMatcher::sortKey(const DocumentSnapshot &document) const
{
    SortKey key;
    key.path = document.path;
    if (document.path.size() > m_prefix.size() && QStringView(document.path).first(m_prefix.size()) == m_prefix
        && document.path.indexOf(QLatin1Char('/'), m_prefix.size()) < 0)
        key.id = QStringView(document.path).sliced(m_prefix.size());
    for (const model::OrderBy &order : m_shape.orders) {
        auto it = document.data.constFind(order.field);
        key.values.append(it == document.data.constEnd() ? &nullValue() : &it.value());
    }
    setLead(key);
    return key;
}

// Packs up to four UTF-16 units of the id, starting at from and each in code point order, into 64
// bits with the first unit highest. For example, "ab" gives 0x0061006200000000. The lead also
// carries the key's integer value, its integer flag and whether it has an id.
QueryMatcher::Lead QueryMatcher::lead(const SortKey &key, qsizetype from)
{
    Lead lead{key.whole, 0, key.integer, !key.id.isEmpty()};
    // qBound keeps the count within 0..4 even when from is past the id's end.
    const qsizetype units = qBound(qsizetype(0), key.id.size() - from, qsizetype(4));
    for (qsizetype i = 0; i < units; ++i)
        lead.idHead |= quint64(codePointOrder(key.id[from + i].unicode())) << (48 - 16 * i);
    return lead;
}

// With no orders, the key keeps its default lead. toInteger gives 0 for any non-integer, so whole
// only means something when integer is set.
void QueryMatcher::setLead(SortKey &key)
{
    if (key.values.isEmpty())
        return;
    const Value &first = *key.values.first();
    key.rank = typeOrder(first);
    key.integer = first.isInteger();
    key.whole = first.toInteger();
    key.number = key.integer ? double(key.whole) : first.toDouble();
}

// compareValues of the first ordered values, from what the keys hold of
// them where that is enough: the ranks, then numbers as compareNumbers
// compares them (integers exactly, else as doubles, NaN first).
int QueryMatcher::compareFirst(const SortKey &a, const SortKey &b)
{
    if (a.rank != b.rank)
        return a.rank < b.rank ? -1 : 1;
    // Other ranks need the full values.
    if (a.rank != kNumberOrder)
        return compareValues(*a.values.first(), *b.values.first());
    if (a.integer && b.integer)
        return threeWay(a.whole, b.whole);
    const bool nanA = std::isnan(a.number), nanB = std::isnan(b.number);
    if (nanA || nanB)
        return nanA == nanB ? 0 : (nanA ? -1 : 1);
    return threeWay(a.number, b.number);
}

// Compares order by order, the first through compareFirst, and flips the result for a descending
// order. For example, with priority descending, 5 comes before 2. Documents equal on every order
// fall back to id or path, in the direction of the last order.
bool QueryMatcher::lessThan(const SortKey &a, const SortKey &b) const
{
    for (qsizetype i = 0; i < m_shape.orders.size(); ++i) {
        if (int c = i == 0 ? compareFirst(a, b) : compareValues(*a.values[i], *b.values[i]))
            return m_shape.orders[i].descending ? c > 0 : c < 0;
    }
    const bool descending = !m_shape.orders.isEmpty() && m_shape.orders.last().descending;
    // Document ids are never empty: an empty one means the path is elsewhere.
    const int c = !a.id.isEmpty() && !b.id.isEmpty() ? compareText(a.id, b.id) : comparePaths(a.path, b.path);
    // With no orders, ties sort ascending by id.
    return descending ? c > 0 : c < 0;
}

bool QueryMatcher::lessThan(const DocumentSnapshot &a, const DocumentSnapshot &b) const
{
    // Builds both keys on each call; since sortKey tolerates missing fields, any two documents can
    // be ordered.
    return lessThan(sortKey(a), sortKey(b));
}

} // namespace docdb::core
