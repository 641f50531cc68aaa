#pragma once

#include "Value.h"

namespace docdb {

// One document as read: a missing document has exists false and no data.
// The flags go last, together, so lists and indexes of documents hold no
// padding between the fields.
struct DocumentSnapshot
{
    QString id;
    QString path;
    Map data;
    // When the server last changed it (zero while only written locally).
    Timestamp updateTime;
    bool exists = false;
    // Written here and not yet confirmed by the server.
    bool hasPendingWrites = false;

    bool operator==(const DocumentSnapshot &) const = default;
};

} // namespace docdb

// Moved in memory as a whole when lists of documents grow or shift.
Q_DECLARE_TYPEINFO(docdb::DocumentSnapshot, Q_RELOCATABLE_TYPE);
