// A stored row's contents as the local store reads them back: a document's
// fields, and a pending write batch. What decodes must encode and decode to
// the same again, and decoding with shared names and texts, or as a row of a
// read, must give what decoding alone gives.
#include <local/DocumentRows.h>
#include <local/LocalSerializer.h>

#include <cstddef>
#include <cstdint>

using docdb::local::LocalSerializer;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    // Names and texts kept across inputs, as across the rows of one read.
    static LocalSerializer::SharedText seen;
    const std::optional<docdb::Map> fields = LocalSerializer::decodeFields(bytes);
    const std::optional<docdb::Map> shared = LocalSerializer::decodeFields(bytes, &seen);
    if (fields.has_value() != shared.has_value() || (fields && *fields != *shared))
        __builtin_trap();
    if (fields && LocalSerializer::decodeFields(LocalSerializer::encodeFields(*fields)) != fields)
        __builtin_trap();
    docdb::local::DocumentRows rows;
    rows.add("c/d", true, {}, bytes);
    QList<docdb::DocumentSnapshot> read;
    const int damaged = rows.take([&](docdb::DocumentSnapshot &document) { read.append(document); });
    if (read.size() != 1 || damaged != !fields || read.first().data != fields.value_or(docdb::Map()) || read.first().id != "d")
        __builtin_trap();

    const std::optional<QList<docdb::model::Mutation>> batch = LocalSerializer::decodeMutations(bytes);
    if (batch && LocalSerializer::decodeMutations(LocalSerializer::encodeMutations(*batch)) != batch)
        __builtin_trap();
    return 0;
}
