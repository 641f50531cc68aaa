#pragma once

#include "../Error.h"
#include "../Value.h"

#include <optional>

namespace docdb::model {

// One local write, as the views lay it over the server's documents until the
// server confirms it, and as it is kept until it is sent.
struct Mutation
{
    enum class Kind {
        Set,    // replaces the document
        Merge,  // replaces only the given top-level keys
        Update, // like Merge, and fails when the document is missing
        Create, // like Set, and fails when the document exists
        Delete,
    };
    QString path;
    Kind kind = Kind::Set;
    Map data; // may hold server-timestamp sentinels

    bool operator==(const Mutation &) const = default;

    // Why the service would refuse the data (an empty field name, a server
    // timestamp inside an array), or nothing when it can be sent.
    std::optional<Error> check() const;
};

} // namespace docdb::model
