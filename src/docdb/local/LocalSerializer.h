#pragma once

#include "../Value.h"
#include "../model/Mutation.h"
#include "../model/QueryShape.h"

#include <QByteArray>
#include <QList>

#include <optional>

namespace docdb::local {

// Our values as the local store keeps them on disk: every kind, pending
// server timestamps included, and back without loss. A blob that does not
// decode exactly (damaged, cut short, too deep) gives nothing, never a guess.
class LocalSerializer
{
public:
    static QByteArray encodeFields(const Map &fields);
    static std::optional<Map> decodeFields(const QByteArray &bytes);

    static QByteArray encodeMutations(const QList<model::Mutation> &mutations);
    static std::optional<QList<model::Mutation>> decodeMutations(const QByteArray &bytes);

    // A query's exact shape, to tell apart queries whose canonical ids meet.
    static QByteArray encodeQuery(const model::QueryShape &shape);
};

} // namespace docdb::local
