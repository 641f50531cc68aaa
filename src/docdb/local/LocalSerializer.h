#pragma once

#include "../Value.h"
#include "../model/Mutation.h"
#include "../model/QueryShape.h"

#include <QByteArray>
#include <QList>

#include <optional>
#include <utility>
#include <vector>

namespace docdb::local {

// Our values as the local store keeps them on disk: every kind, pending
// server timestamps included, and back without loss. A blob that does not
// decode exactly (damaged, cut short, too deep) gives nothing, never a guess.
class LocalSerializer
{
public:
    // The field names a run of decodes has read, so documents of one
    // collection share their names instead of each allocating its own.
    struct FieldNames
    {
        static constexpr std::size_t kMax = 64;
        std::vector<std::pair<QByteArray, QString>> known; // as stored -> as read
    };

    static QByteArray encodeFields(const Map &fields);
    static std::optional<Map> decodeFields(QByteArrayView bytes, FieldNames *names = nullptr);

    static QByteArray encodeMutations(const QList<model::Mutation> &mutations);
    static std::optional<QList<model::Mutation>> decodeMutations(QByteArrayView bytes);

    // A query's exact shape, to tell apart queries whose canonical ids meet.
    static QByteArray encodeQuery(const model::QueryShape &shape);
};

} // namespace docdb::local
