#pragma once

#include "DocumentSnapshot.h"

namespace docdb {

// How one document differs from the previous snapshot of the same listener.
struct DocumentChange
{
    enum class Type { Added, Modified, Removed };
    Type type = Type::Added;
    DocumentSnapshot document;
};

} // namespace docdb
