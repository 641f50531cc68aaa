#pragma once

#include "../DocumentSnapshot.h"
#include "../model/QueryShape.h"

#include <QStringView>
#include <QVarLengthArray>

namespace docdb::core {

// The service's ordering of values: by kind (null, bool, number, timestamp,
// string, bytes, reference, geo point, array, map), then by value; integers
// and doubles compare as numbers.
int compareValues(const Value &a, const Value &b);
// Text in code-point order (the order of its UTF-8 bytes), without converting it.
int compareText(QStringView a, QStringView b);
// Slash-separated paths segment by segment, each in code-point order.
int comparePaths(QStringView a, QStringView b);

// Whether a document is in a query's results, and their order.
class QueryMatcher
{
public:
    explicit QueryMatcher(model::QueryShape shape);

    // What a document is ordered by, looked up once: the ordered fields'
    // values and the path. It points into the document, which has to outlive
    // it unchanged.
    struct SortKey
    {
        QVarLengthArray<const Value *, 2> values;
        QStringView path;
        // The path's last segment when the document is directly in the
        // query's collection (every document a match gives a key for): two
        // such paths differ only there, so they compare by it alone.
        QStringView id;
        // The first ordered value's rank among the kinds and, for a number,
        // the number itself: most comparisons end there, without the value.
        int rank = 0;
        bool integer = false;
        qint64 whole = 0; // an integer's value
        double number = 0; // a number as a double (an integer converted)
    };

    // What sorting many compares first, held beside each item: the first
    // ordered value when it is an integer, and, for a query ordered by id
    // alone, four characters of the id in code-point order from `from`, the
    // length of the beginning every id of the sort shares.
    struct Lead
    {
        qint64 whole = 0;
        quint64 idHead = 0; // four UTF-16 units, the first highest; 0 past the end
        bool integer = false;
        bool hasId = false;
    };
    static Lead lead(const SortKey &key, qsizetype from = 0);
    // -1 or 1 where the leads give the order, 0 where lessThan of the keys has to.
    int compareLeads(Lead a, Lead b) const
    {
        if (m_shape.orders.isEmpty()) {
            // Heads that differ differ first where the ids do, or where the
            // shorter one ends (a unit there is above the end's 0).
            if (!a.hasId || !b.hasId || a.idHead == b.idHead)
                return 0;
            return a.idHead < b.idHead ? -1 : 1;
        }
        if (!a.integer || !b.integer || a.whole == b.whole)
            return 0;
        return (a.whole < b.whole) != m_firstDescending ? -1 : 1;
    }

    bool matches(const DocumentSnapshot &document) const;
    // Whether it matches, and when it does, its key (as sortKey gives it) in key.
    bool matches(const DocumentSnapshot &document, SortKey *key) const;
    SortKey sortKey(const DocumentSnapshot &document) const;
    // Strict weak order: the orderings, then the document path.
    bool lessThan(const SortKey &a, const SortKey &b) const;
    bool lessThan(const DocumentSnapshot &a, const DocumentSnapshot &b) const;
    const model::QueryShape &shape() const { return m_shape; }

private:
    static int compareFirst(const SortKey &a, const SortKey &b);
    static void setLead(SortKey &key);

    model::QueryShape m_shape;
    bool m_firstDescending = false;
    QString m_prefix; // the collection's path and a slash
};

} // namespace docdb::core
