#pragma once

#include "../DocumentSnapshot.h"
#include "../model/QueryShape.h"

namespace docdb::core {

// The service's ordering of values: by kind (null, bool, number, timestamp,
// string, bytes, reference, geo point, array, map), then by value; integers
// and doubles compare as numbers.
int compareValues(const Value &a, const Value &b);

// Whether a document is in a query's results, and their order.
class QueryMatcher
{
public:
    explicit QueryMatcher(model::QueryShape shape) : m_shape(std::move(shape)) {}

    bool matches(const DocumentSnapshot &document) const;
    // Strict weak order: the orderings, then the document path.
    bool lessThan(const DocumentSnapshot &a, const DocumentSnapshot &b) const;
    const model::QueryShape &shape() const { return m_shape; }

private:
    model::QueryShape m_shape;
};

} // namespace docdb::core
