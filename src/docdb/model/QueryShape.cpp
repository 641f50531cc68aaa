/*
 * Builds the canonical text of a query shape. It starts with the collection path, then adds one
 * '|'-separated term per filter and per ordering in list order, with field names quoted and values
 * written by kind.
 */
#include "QueryShape.h"

#include "FieldPath.h"

namespace docdb::model {

namespace {
QString describe(const Value &value)
{
    switch (value.kind()) {
    case Value::Kind::Null: return QStringLiteral("null");
    case Value::Kind::Bool: return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case Value::Kind::Integer: return QString::number(value.toInteger());
    // Doubles get 17 significant digits and a 'd' suffix, so 1.0 reads "1d" and differs from the
    // integer 1.
    case Value::Kind::Double: return QString::number(value.toDouble(), 'g', 17) + QLatin1Char('d');
    case Value::Kind::String: return QLatin1Char('"') + value.toString() + QLatin1Char('"');
    case Value::Kind::Timestamp:
        return QStringLiteral("t%1.%2").arg(value.toTimestamp().seconds).arg(value.toTimestamp().nanos);
    case Value::Kind::Reference: return QLatin1Char('@') + value.toReference().path;
    // Any other kind is written as its kind's number in angle brackets, without its content.
    default: return QStringLiteral("<%1>").arg(int(value.kind()));
    }
}
}

QString QueryShape::canonicalId() const
{
    QString id = collection.toString();
    // Filters give terms such as |age>=18 or |`first name`=="Ann", so the same filters in another
    // order give other text.
    for (const FieldFilter &filter : filters)
        id += QLatin1Char('|') + quoteFieldName(filter.field)
              + (filter.op == FieldFilter::Op::Equal ? QStringLiteral("==") : QStringLiteral(">="))
              + describe(filter.value);
    // An ordering reads like |ob:name desc, and an ascending one has no suffix.
    for (const OrderBy &order : orders)
        id += QStringLiteral("|ob:") + quoteFieldName(order.field) + (order.descending ? QStringLiteral(" desc") : QString());
    return id;
}

} // namespace docdb::model
