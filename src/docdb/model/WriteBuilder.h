#pragma once

#include "../Result.h"
#include "../SetOptions.h"
#include "ValueProto.h"

#include <google/firestore/v1/write.pb.h>

namespace docdb::model {

// Builds the one Write of each kind of change. Server-timestamp sentinels are
// taken out of the data (at any map depth) and sent as transforms; keys are
// single field names, quoted in masks and transforms when needed.
class WriteBuilder
{
public:
    explicit WriteBuilder(const ValueProto &values) : m_values(values) {}

    // Whole-document set, or with merge a mask of the given top-level keys.
    Result<v1::Write> set(const QString &path, const Map &data, SetOptions options) const;
    // A new document that must not exist yet.
    Result<v1::Write> create(const QString &path, const Map &data) const;
    // The named top-level fields of an existing document.
    Result<v1::Write> update(const QString &path, const Map &fields) const;
    v1::Write remove(const QString &path) const;

private:
    std::optional<Error> fill(v1::Write *write, const QString &path, const Map &data) const;
    const ValueProto &m_values;
};

} // namespace docdb::model
