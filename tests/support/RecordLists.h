#pragma once

#include <Value.h>

#include <QStringList>

// Small helpers for tests that build documents and read records back.

// The ids of the records, in list order.
template<typename List>
QStringList idsOf(const List &records)
{
    QStringList ids;
    for (const auto &record : records)
        ids.append(record.id);
    return ids;
}

// The base fields with those of `extra` added or replaced.
inline docdb::Map withFields(docdb::Map base, const docdb::Map &extra)
{
    base.insert(extra);
    return base;
}
