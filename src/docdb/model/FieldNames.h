#pragma once

#include <QString>

#include <string_view>

namespace docdb::model {

// One copy of each field name for the whole process: documents decoded on
// any thread take their names from here, so 10,000 documents of one
// collection hold each name once rather than once each. The table keeps at
// most kMaxNames names of up to kMaxLength units; past that a name is its own
// copy, so maps keyed by ids cannot grow it without bound.
class FieldNames
{
public:
    static constexpr qsizetype kMaxNames = 4096;
    static constexpr qsizetype kMaxLength = 64;

    // The shared copy of name (name itself when it is not kept).
    static QString shared(const QString &name);
    // The same for a name as UTF-8, with a small cache per thread in front
    // so that a run of documents takes no lock.
    static QString fromUtf8(std::string_view name);
};

} // namespace docdb::model
