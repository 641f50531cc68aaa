#pragma once

#include "../Value.h"

namespace docdb::model {

// A local write as the views see it until the server confirms it.
struct Mutation
{
    enum class Kind { Set, Merge, Update, Delete };
    QString path;
    Kind kind = Kind::Set;
    Map data; // may hold server-timestamp sentinels
};

} // namespace docdb::model
