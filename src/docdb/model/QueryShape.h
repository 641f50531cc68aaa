#pragma once

#include "../Value.h"
#include "ResourcePath.h"

#include <QList>

namespace docdb::model {

struct FieldFilter
{
    enum class Op { Equal, GreaterThanOrEqual };
    QString field; // one top-level field name
    Op op = Op::Equal;
    Value value;
    bool operator==(const FieldFilter &) const = default;
};

struct OrderBy
{
    QString field;
    bool descending = false;
    bool operator==(const OrderBy &) const = default;
};

// What a query asks for: one collection, filters joined by AND, and the
// explicit orderings (the document name breaks ties).
struct QueryShape
{
    ResourcePath collection; // odd number of segments
    QList<FieldFilter> filters;
    QList<OrderBy> orders;

    bool operator==(const QueryShape &) const = default;
    // Stable text naming the shape, for logs and maps.
    QString canonicalId() const;
};

} // namespace docdb::model
