/*
 * Turns document fields, write batches and query shapes into blobs for the local store, and reads
 * fields and batches back. Writer drives a QDataStream that starts every blob with the format
 * byte. Reader parses the same big-endian layout straight from a byte view: any short or malformed
 * input fails it by jumping to the end, so every later read yields zero and ok() stays false. A
 * decode succeeds only when the whole blob was consumed. With a SharedText, field names and short
 * string values repeated across the documents decoded with it reuse a QString already built, as
 * each DocumentRows chunk does.
 */
#include "LocalSerializer.h"

#include "../model/FieldNames.h"

#include <QDataStream>
#include <QIODevice>
#include <QtEndian>

#include <bit>

namespace docdb::local {

namespace {

// The first byte of every blob; a later layout takes the next number.
constexpr quint8 kFormat = 1;
// Deeper than the service allows, and well within the stack.
constexpr int kMaxDepth = 100;

// Tags on disk, fixed here whatever the order of Value::Kind.
enum Tag : quint8 {
    // These numbers are the stored format, so changing one makes blobs already on disk read as
    // something else or fail.
    NullTag = 0, BoolTag, IntegerTag, DoubleTag, TimestampTag, StringTag, BytesTag,
    ReferenceTag, GeoPointTag, ArrayTag, MapTag, ServerTimestampTag,
};

// A write's kind on disk.
constexpr quint8 kindTag(model::Mutation::Kind kind)
{
    // Written as one byte before the write's path; kindFromTag maps it back, so each kind needs
    // its own number.
    switch (kind) {
    case model::Mutation::Kind::Set: return 0;
    case model::Mutation::Kind::Merge: return 1;
    case model::Mutation::Kind::Update: return 2;
    case model::Mutation::Kind::Delete: return 3;
    case model::Mutation::Kind::Create: return 4;
    }
    // Reached only for a value outside the five kinds; kindFromTag yields no kind for it, so such
    // a batch fails to decode.
    return 0xff;
}
std::optional<model::Mutation::Kind> kindFromTag(quint8 tag)
{
    // Inverts kindTag by trying each kind, so the two mappings cannot disagree.
    for (model::Mutation::Kind kind : {model::Mutation::Kind::Set, model::Mutation::Kind::Merge, model::Mutation::Kind::Update,
                                       model::Mutation::Kind::Delete, model::Mutation::Kind::Create})
        if (kindTag(kind) == tag)
            return kind;
    return std::nullopt;
}

class Writer
{
public:
    Writer() : m_stream(&m_bytes, QIODevice::WriteOnly)
    {
        m_stream.setVersion(QDataStream::Qt_6_4);
        m_stream << kFormat;
    }
    QDataStream &stream() { return m_stream; }
    QByteArray take() { return m_bytes; }

    void value(const Value &value)
    {
        switch (value.kind()) {
        case Value::Kind::Null: m_stream << quint8(NullTag); break;
        // One byte; Reader takes any nonzero byte as true.
        case Value::Kind::Bool: m_stream << quint8(BoolTag) << quint8(value.toBool()); break;
        case Value::Kind::Integer: m_stream << quint8(IntegerTag) << value.toInteger(); break;
        case Value::Kind::Double: m_stream << quint8(DoubleTag) << value.toDouble(); break;
        case Value::Kind::Timestamp:
            // Seconds, then nanos: the order Reader reads them back in.
            m_stream << quint8(TimestampTag) << value.toTimestamp().seconds << value.toTimestamp().nanos;
            break;
        // QDataStream writes a 32-bit byte length followed by big-endian UTF-16 units, and all
        // ones for a null string; Reader::string parses exactly that.
        case Value::Kind::String: m_stream << quint8(StringTag) << value.toString(); break;
        case Value::Kind::Bytes: m_stream << quint8(BytesTag) << value.toBytes(); break;
        case Value::Kind::Reference: m_stream << quint8(ReferenceTag) << value.toReference().path; break;
        case Value::Kind::GeoPoint:
            m_stream << quint8(GeoPointTag) << value.toGeoPoint().latitude << value.toGeoPoint().longitude;
            break;
        case Value::Kind::Array:
            // The element count first, then each element in the same tagged form.
            m_stream << quint8(ArrayTag) << quint32(value.arrayIf()->size());
            for (const Value &element : *value.arrayIf())
                this->value(element);
            break;
        case Value::Kind::Map:
            m_stream << quint8(MapTag);
            fields(*value.mapIf());
            break;
        case Value::Kind::ServerTimestamp: m_stream << quint8(ServerTimestampTag); break;
        }
    }
    void fields(const Map &map)
    {
        // Keys go out in the map's iteration order; Reader builds the map without sorting when
        // each key comes after the one before.
        m_stream << quint32(map.size());
        for (auto it = map.begin(); it != map.end(); ++it) {
            m_stream << it.key();
            value(it.value());
        }
    }

private:
    QByteArray m_bytes;
    QDataStream m_stream;
};

// Reads what Writer wrote (QDataStream's big-endian layout at Qt 6.4)
// straight from the bytes: no device or stream per blob, and field names
// and short texts seen before are shared rather than allocated again.
using SharedText = LocalSerializer::SharedText;

class Reader
{
public:
    explicit Reader(QByteArrayView bytes, SharedText *shared = nullptr)
        : m_at(bytes.data()), m_end(bytes.data() + bytes.size()), m_shared(shared)
    {
        // An empty blob fails here too: take(1) fails and u8 yields 0.
        if (u8() != kFormat)
            fail();
    }
    bool ok() const { return m_ok; }
    // Everything was read and nothing is left over.
    bool finished() const { return m_ok && m_at == m_end; }

    // After a failure take returns false, so each read yields 0 and m_at stays at m_end.
    quint8 u8() { return quint8(take(1) ? m_at[-1] : 0); }
    quint32 u32() { return quint32(big(4)); }
    qint64 i64() { return qint64(big(8)); }
    // The eight big-endian bytes QDataStream writes for a double, taken as its bits.
    double f64() { return std::bit_cast<double>(big(8)); }

    // A count of items that each take at least a byte: more than the bytes
    // left means the blob is damaged.
    std::optional<quint32> count()
    {
        const quint32 n = u32();
        // Example: a count of 10 with 3 bytes left fails, since each item takes at least one byte;
        // a damaged count then cannot drive a huge reserve.
        if (!m_ok || n > quint64(m_end - m_at)) {
            fail();
            return std::nullopt;
        }
        return n;
    }
    QString string()
    {
        const quint32 length = u32();
        // All ones is QDataStream's null string: a null QString, with only the length consumed.
        if (length == 0xffffffffu)
            return {};
        // UTF-16 units take two bytes each, so an odd length can only come from damage.
        if (length % 2 || !take(length)) {
            fail();
            return {};
        }
        const char *data = m_at - length;
        QString text(qsizetype(length / 2), Qt::Uninitialized);
        qFromBigEndian<char16_t>(data, length / 2, text.data());
        return text;
    }
    // A field name: the one already read when it is the same text.
    QString name()
    {
        if (!m_shared)
            return model::FieldNames::shared(string());
        const char *before = m_at;
        const quint32 length = u32();
        // Every odd case goes back to string(), which rereads the length and fails or returns null
        // as it would anyway.
        if (!m_ok || length == 0xffffffffu || length % 2 || quint64(m_end - m_at) < length) {
            m_at = before;
            return string();
        }
        const QByteArrayView raw(m_at, length);
        // Documents of one collection mostly have the same fields: the one
        // after the last name found is looked at first.
        std::vector<std::pair<QByteArray, QString>> &names = m_shared->names;
        // Starts at nextName and wraps once; with 3 names and nextName 2 it checks 2, 0, then 1.
        for (std::size_t i = 0, at = m_shared->nextName; i < names.size(); ++i, ++at) {
            if (at >= names.size())
                at = 0;
            if (QByteArrayView(names[at].first) == raw) {
                m_at += length;
                m_shared->nextName = at + 1;
                return names[at].second;
            }
        }
        m_at = before;
        QString text = model::FieldNames::shared(string());
        // Past kMaxNames, new names are still decoded but no longer cached.
        if (m_ok && names.size() < SharedText::kMaxNames) {
            names.push_back({QByteArray(raw.data(), raw.size()), text});
            m_shared->nextName = names.size();
        }
        return text;
    }
    // A text value: a short one is the one read before under its hash
    // when it is the same text.
    QString text()
    {
        const char *before = m_at;
        const quint32 length = u32();
        // Only nonempty, even lengths of up to kShortText units use the slots; everything else
        // goes through string().
        const bool isShort = length > 0 && length % 2 == 0 && length <= 2 * SharedText::kShortText;
        if (!m_shared || !m_ok || !isShort || quint64(m_end - m_at) < length) {
            m_at = before;
            return string();
        }
        quint32 hash = 2166136261u; // FNV-1a
        for (const char *p = m_at; p < m_at + length; ++p)
            hash = (hash ^ quint8(*p)) * 16777619u;
        // Masking with kTextSlots - 1 reaches every slot only when kTextSlots is a power of two.
        QString &slot = m_shared->texts[hash & (SharedText::kTextSlots - 1)];
        // A hash collision is settled by comparing the units; on a mismatch the slot takes the new
        // text.
        if (slot.size() == qsizetype(length / 2)) {
            const QChar *units = slot.constData();
            qsizetype i = 0;
            while (i < slot.size() && qFromBigEndian<char16_t>(m_at + 2 * i) == units[i].unicode())
                ++i;
            if (i == slot.size()) {
                m_at += length;
                return slot;
            }
        }
        m_at = before;
        slot = string();
        return slot;
    }
    QByteArray bytes()
    {
        const quint32 length = u32();
        if (length == 0xffffffffu)
            return {};
        if (!take(length)) {
            fail();
            return {};
        }
        return QByteArray(m_at - length, qsizetype(length));
    }

    Value value(int depth)
    {
        // depth counts nested arrays and maps; past kMaxDepth the blob fails instead of recursing
        // further.
        if (depth > kMaxDepth) {
            fail();
            return {};
        }
        switch (u8()) {
        case NullTag: return {};
        case BoolTag: return u8() != 0;
        case IntegerTag: return i64();
        case DoubleTag: return f64();
        case TimestampTag: {
            Timestamp t;
            t.seconds = i64();
            t.nanos = qint32(u32());
            return t;
        }
        case StringTag: return text();
        case BytesTag: return bytes();
        case ReferenceTag: return Reference{string()};
        case GeoPointTag: {
            GeoPoint g;
            g.latitude = f64();
            g.longitude = f64();
            return g;
        }
        case ArrayTag: {
            Array array;
            const std::optional<quint32> n = count();
            // On a failed count the loop does not run, and an empty array comes back from a reader
            // already failed.
            if (n)
                array.reserve(*n);
            for (quint32 i = 0; n && i < *n && m_ok; ++i)
                array.append(value(depth + 1));
            return array;
        }
        // A nested map's values are read one level deeper, as array elements are.
        case MapTag: return fields(depth + 1);
        case ServerTimestampTag: return ServerTimestamp{};
        default:
            fail();
            return {};
        }
    }
    Map fields(int depth)
    {
        Map::Entries entries;
        const std::optional<quint32> n = count();
        // A field takes at least five bytes (its name's length and a tag), so
        // a damaged count cannot make room for more than the bytes can hold.
        if (n)
            entries.reserve(qMin(qsizetype(*n), qsizetype(m_end - m_at) / 5));
        // Stays true for keys in strictly ascending order, letting fromSorted skip ordering.
        bool inOrder = true;
        for (quint32 i = 0; n && i < *n && m_ok; ++i) {
            QString key = name();
            Value field = value(depth);
            // Written in key order: a name not after the one before is a
            // blob some other writer made, put in order below.
            if (!entries.isEmpty() && !(entries.constLast().first < key))
                inOrder = false;
            entries.emplace_back(std::move(key), std::move(field));
        }
        const qsizetype given = entries.size();
        // Fewer fields in the map than were read means a name repeated, which fails the blob.
        Map map = inOrder ? Map::fromSorted(std::move(entries)) : Map::fromEntries(std::move(entries));
        if (map.size() != given)
            fail(); // a name twice: not what the writer writes
        return map;
    }

private:
    // Jumping to the end makes every later take fail, so a failed reader never reads past the
    // buffer.
    void fail() { m_ok = false; m_at = m_end; }
    bool take(quint64 n)
    {
        if (!m_ok || quint64(m_end - m_at) < n) {
            fail();
            return false;
        }
        m_at += n;
        return true;
    }
    quint64 big(int n)
    {
        if (!take(quint64(n)))
            return 0;
        quint64 v = 0;
        // Big-endian: bytes 00 00 01 02 give 258.
        for (const char *p = m_at - n; p < m_at; ++p)
            v = (v << 8) | quint8(*p);
        return v;
    }

    const char *m_at;
    const char *m_end;
    SharedText *m_shared;
    bool m_ok = true;
};

} // namespace

QByteArray LocalSerializer::encodeFields(const Map &fields)
{
    Writer writer;
    writer.fields(fields);
    return writer.take();
}

std::optional<Map> LocalSerializer::decodeFields(QByteArrayView bytes, SharedText *shared)
{
    Reader reader(bytes, shared);
    // Top-level fields start at depth 0; finished() rejects trailing bytes as well as failures.
    Map fields = reader.fields(0);
    if (!reader.finished())
        return std::nullopt;
    return fields;
}

QByteArray LocalSerializer::encodeMutations(const QList<model::Mutation> &mutations)
{
    Writer writer;
    // A batch is its count, then for each write a kind byte, its path and its fields.
    writer.stream() << quint32(mutations.size());
    for (const model::Mutation &mutation : mutations) {
        writer.stream() << kindTag(mutation.kind) << mutation.path;
        writer.fields(mutation.data);
    }
    return writer.take();
}

std::optional<QList<model::Mutation>> LocalSerializer::decodeMutations(QByteArrayView bytes)
{
    // No shared cache here, so names go through FieldNames::shared.
    Reader reader(bytes);
    QList<model::Mutation> mutations;
    const std::optional<quint32> n = reader.count();
    for (quint32 i = 0; n && i < *n && reader.ok(); ++i) {
        model::Mutation mutation;
        const quint8 tag = reader.u8();
        mutation.path = reader.string();
        const std::optional<model::Mutation::Kind> kind = kindFromTag(tag);
        // An unknown kind fails the whole batch, not just that write.
        if (!kind)
            return std::nullopt;
        mutation.kind = *kind;
        mutation.data = reader.fields(0);
        mutations.append(std::move(mutation));
    }
    // A bad count or bytes left over also fail the batch.
    if (!n || !reader.finished())
        return std::nullopt;
    return mutations;
}

QByteArray LocalSerializer::encodeQuery(const model::QueryShape &shape)
{
    Writer writer;
    // A query becomes its collection text, the filter count and each filter's field, operator byte
    // and value, then the order count and each order's field and descending flag.
    writer.stream() << shape.collection.toString() << quint32(shape.filters.size());
    for (const model::FieldFilter &filter : shape.filters) {
        writer.stream() << filter.field << quint8(filter.op);
        writer.value(filter.value);
    }
    writer.stream() << quint32(shape.orders.size());
    for (const model::OrderBy &order : shape.orders)
        writer.stream() << order.field << quint8(order.descending);
    return writer.take();
}

} // namespace docdb::local
