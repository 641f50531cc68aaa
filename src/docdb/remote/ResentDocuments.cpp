/*
 * Reads a listen-stream message's raw protobuf bytes just far enough to find a document change's
 * name, its whole Document bytes and its target ids, and keeps a digest of those Document bytes
 * per name along with the snapshot they decoded to. The views a Scan holds point into the message,
 * so they last only as long as its bytes. A caller scans a message and asks match for a held
 * snapshot; on a miss it decodes the message and passes the result to remember. consistentPoint
 * ages the entries and clear drops them all.
 */
#include "ResentDocuments.h"

#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/wire_format_lite.h>

namespace docdb::remote {

namespace {
using google::protobuf::io::CodedInputStream;
using Wire = google::protobuf::internal::WireFormatLite;

constexpr quint32 tag(int field, Wire::WireType type)
{
    // A protobuf field key puts the field number above the three wire-type bits, so field 3
    // length-delimited (type 2) gives 3 << 3 | 2 = 26.
    return quint32(field) << 3 | quint32(type);
}

// ListenResponse.document_change, DocumentChange.document / target_ids /
// removed_target_ids, Document.name.
constexpr quint32 kDocumentChange = tag(3, Wire::WIRETYPE_LENGTH_DELIMITED);
constexpr quint32 kDocument = tag(1, Wire::WIRETYPE_LENGTH_DELIMITED);
constexpr quint32 kTargetIdsPacked = tag(5, Wire::WIRETYPE_LENGTH_DELIMITED);
constexpr quint32 kTargetId = tag(5, Wire::WIRETYPE_VARINT);
constexpr quint32 kRemovedIdsPacked = tag(6, Wire::WIRETYPE_LENGTH_DELIMITED);
constexpr quint32 kRemovedId = tag(6, Wire::WIRETYPE_VARINT);
constexpr quint32 kName = tag(1, Wire::WIRETYPE_LENGTH_DELIMITED);

// How many consistent points a name is kept for without being sent again.
constexpr int kKeptPoints = 32;

const uint8_t *bytesOf(QByteArrayView view)
{
    return reinterpret_cast<const uint8_t *>(view.data());
}

// A length-delimited field's contents at the stream's position.
bool readSpan(CodedInputStream &in, QByteArrayView whole, QByteArrayView *span)
{
    quint32 length = 0;
    // The length is checked against the bytes left in whole, so a span never reaches past the
    // buffer. CurrentPosition is an offset into whole only because every caller builds the stream
    // over whole's own bytes.
    if (!in.ReadVarint32(&length) || qsizetype(length) > whole.size() - in.CurrentPosition())
        return false;
    *span = whole.sliced(in.CurrentPosition(), length);
    return in.Skip(int(length));
}

bool readIds(CodedInputStream &in, bool packed, QVarLengthArray<int, 4> *ids)
{
    quint32 value = 0;
    if (!packed) {
        if (!in.ReadVarint32(&value))
            return false;
        ids->append(int(value));
        return true;
    }
    quint32 length = 0;
    if (!in.ReadVarint32(&length))
        return false;
    const CodedInputStream::Limit limit = in.PushLimit(int(length));
    while (in.BytesUntilLimit() > 0) {
        if (!in.ReadVarint32(&value))
            return false;
        ids->append(int(value));
    }
    in.PopLimit(limit);
    return true;
}
}

std::optional<ResentDocuments::Scan> ResentDocuments::scan(QByteArrayView message)
{
    CodedInputStream outer(bytesOf(message), int(message.size()));
    QByteArrayView change;
    // The message must hold exactly one field, the document change, with nothing after it; a
    // target change, a delete or any other response gives nothing here.
    if (outer.ReadTag() != kDocumentChange || !readSpan(outer, message, &change) || outer.ReadTag() != 0
        || !outer.ConsumedEntireMessage())
        return std::nullopt;
    Scan scan;
    CodedInputStream in(bytesOf(change), int(change.size()));
    bool hasDocument = false;
    for (quint32 field = in.ReadTag(); field != 0; field = in.ReadTag()) {
        bool read = false;
        switch (field) {
        case kDocument: read = !hasDocument && readSpan(in, change, &scan.document); hasDocument = true; break;
        case kTargetIdsPacked: read = readIds(in, true, &scan.targetIds); break;
        case kTargetId: read = readIds(in, false, &scan.targetIds); break;
        case kRemovedIdsPacked: read = readIds(in, true, &scan.removedTargetIds); break;
        case kRemovedId: read = readIds(in, false, &scan.removedTargetIds); break;
        // Any other field leaves read false, so the whole message is refused instead of being
        // answered from the entries.
        default: break;
        }
        if (!read)
            return std::nullopt;
    }
    // ReadTag also returns 0 on a malformed tag; ConsumedEntireMessage tells that apart from a
    // clean end.
    if (!hasDocument || !in.ConsumedEntireMessage())
        return std::nullopt;
    CodedInputStream document(bytesOf(scan.document), int(scan.document.size()));
    // The name must be the Document's first field, and its bytes stay inside scan.document, so the
    // Document's digest covers the name too.
    if (document.ReadTag() != kName || !readSpan(document, scan.document, &scan.name) || scan.name.isEmpty())
        return std::nullopt;
    return scan;
}

ResentDocuments::Digest ResentDocuments::Digest::of(QByteArrayView bytes)
{
    // Two seeds drawn from the process's own: a message that differs passes
    // for the one held only where both hashes and the size meet.
    const size_t seed = QHashSeed::globalSeed();
    return {bytes.size(), qHash(bytes, seed), qHash(bytes, ~seed ^ 0x9e3779b97f4a7c15u)};
}

const DocumentSnapshot *ResentDocuments::match(const Scan &scan)
{
    // A different name with the same hash finds this entry but fails the digest test, because the
    // digest covers the name's bytes.
    auto it = m_entries.find(qHash(scan.name, QHashSeed::globalSeed()));
    if (it == m_entries.end() || it->digest != Digest::of(scan.document))
        return nullptr;
    // A match refreshes the entry's age, so a document resent often stays held. The pointer is
    // into m_entries and lasts until remember, consistentPoint or clear next changes it.
    it->seen = m_points;
    return &it->document;
}

void ResentDocuments::remember(const Scan &scan, const DocumentSnapshot &document)
{
    // This replaces any entry with the same name hash and sets its age to the current point.
    m_entries.insert(qHash(scan.name, QHashSeed::globalSeed()), Entry{Digest::of(scan.document), document, m_points});
}

void ResentDocuments::consistentPoint()
{
    ++m_points;
    // Pruning runs only on every 32nd point. It drops entries last seen more than 32 points back:
    // at point 64, those seen at 31 or earlier go. A name that is not sent again therefore lasts
    // between 33 and 64 points.
    if (m_points % kKeptPoints)
        return;
    m_entries.removeIf([this](QHash<size_t, Entry>::iterator it) { return it->seen + kKeptPoints < m_points; });
}

void ResentDocuments::clear()
{
    m_entries.clear();
}

} // namespace docdb::remote
