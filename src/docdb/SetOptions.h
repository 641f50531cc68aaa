#pragma once

namespace docdb {

struct SetOptions
{
    // Replace only the given top-level keys and keep the document's others.
    bool merge = false;
};

} // namespace docdb
