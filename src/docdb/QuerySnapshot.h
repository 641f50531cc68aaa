#pragma once

#include "DocumentChange.h"

#include <QList>

namespace docdb {

// The documents of a query in its order, and (for listeners) the changes
// since the listener's previous snapshot.
struct QuerySnapshot
{
    QList<DocumentSnapshot> documents;
    QList<DocumentChange> changes;
    bool hasPendingWrites = false;
    // Not confirmed as the server's current view: the listen stream was down
    // or had not caught up when it was made.
    bool fromCache = false;
};

} // namespace docdb
