#pragma once

#include "../Value.h"
#include "../model/Mutation.h"
#include "../model/QueryShape.h"

#include <QByteArray>
#include <QList>

#include <array>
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
    // The field names and short texts a run of decodes has read, so
    // documents of one collection share them (an owner's id, a status, a
    // tag) instead of each allocating its own. Names come from the
    // process's one table (model::FieldNames); this keeps the run's own
    // names in front of it, so a run takes the table's lock once a name.
    struct SharedText
    {
        static constexpr std::size_t kMaxNames = 64;
        std::vector<std::pair<QByteArray, QString>> names; // as stored -> as read
        std::size_t nextName = 0; // where the next name is looked for first
        // Texts of up to kShortText units, by a hash of their stored bytes:
        // the last one read of each hash.
        static constexpr qsizetype kShortText = 16;
        static constexpr std::size_t kTextSlots = 256; // a power of two
        std::array<QString, kTextSlots> texts;
    };

    static QByteArray encodeFields(const Map &fields);
    static std::optional<Map> decodeFields(QByteArrayView bytes, SharedText *shared = nullptr);

    static QByteArray encodeMutations(const QList<model::Mutation> &mutations);
    static std::optional<QList<model::Mutation>> decodeMutations(QByteArrayView bytes);

    // A query's exact shape, to tell apart queries whose canonical ids meet.
    static QByteArray encodeQuery(const model::QueryShape &shape);
};

} // namespace docdb::local
