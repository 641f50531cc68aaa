#include "LocalSerializer.h"

#include <QDataStream>
#include <QIODevice>

namespace docdb::local {

namespace {

// The first byte of every blob; a later layout takes the next number.
constexpr quint8 kFormat = 1;
// Deeper than the service allows, and well within the stack.
constexpr int kMaxDepth = 100;

// Tags on disk, fixed here whatever the order of Value::Kind.
enum Tag : quint8 {
    NullTag = 0, BoolTag, IntegerTag, DoubleTag, TimestampTag, StringTag, BytesTag,
    ReferenceTag, GeoPointTag, ArrayTag, MapTag, ServerTimestampTag,
};

// A write's kind on disk.
constexpr quint8 kindTag(model::Mutation::Kind kind)
{
    switch (kind) {
    case model::Mutation::Kind::Set: return 0;
    case model::Mutation::Kind::Merge: return 1;
    case model::Mutation::Kind::Update: return 2;
    case model::Mutation::Kind::Delete: return 3;
    case model::Mutation::Kind::Create: return 4;
    }
    return 0xff;
}
std::optional<model::Mutation::Kind> kindFromTag(quint8 tag)
{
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
        case Value::Kind::Bool: m_stream << quint8(BoolTag) << quint8(value.toBool()); break;
        case Value::Kind::Integer: m_stream << quint8(IntegerTag) << value.toInteger(); break;
        case Value::Kind::Double: m_stream << quint8(DoubleTag) << value.toDouble(); break;
        case Value::Kind::Timestamp:
            m_stream << quint8(TimestampTag) << value.toTimestamp().seconds << value.toTimestamp().nanos;
            break;
        case Value::Kind::String: m_stream << quint8(StringTag) << value.toString(); break;
        case Value::Kind::Bytes: m_stream << quint8(BytesTag) << value.toBytes(); break;
        case Value::Kind::Reference: m_stream << quint8(ReferenceTag) << value.toReference().path; break;
        case Value::Kind::GeoPoint:
            m_stream << quint8(GeoPointTag) << value.toGeoPoint().latitude << value.toGeoPoint().longitude;
            break;
        case Value::Kind::Array:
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

class Reader
{
public:
    explicit Reader(const QByteArray &bytes) : m_stream(bytes)
    {
        m_stream.setVersion(QDataStream::Qt_6_4);
        quint8 format = 0;
        m_stream >> format;
        if (format != kFormat)
            m_stream.setStatus(QDataStream::ReadCorruptData);
    }
    QDataStream &stream() { return m_stream; }
    bool ok() const { return m_stream.status() == QDataStream::Ok; }
    // Everything was read and nothing is left over.
    bool finished() { return ok() && m_stream.atEnd(); }

    // A count of items that each take at least a byte: more than the bytes
    // left means the blob is damaged.
    std::optional<quint32> count()
    {
        quint32 n = 0;
        m_stream >> n;
        if (!ok() || n > quint64(m_stream.device()->bytesAvailable())) {
            m_stream.setStatus(QDataStream::ReadCorruptData);
            return std::nullopt;
        }
        return n;
    }

    Value value(int depth)
    {
        if (depth > kMaxDepth) {
            m_stream.setStatus(QDataStream::ReadCorruptData);
            return {};
        }
        quint8 tag = 0;
        m_stream >> tag;
        switch (tag) {
        case NullTag: return {};
        case BoolTag: { quint8 b = 0; m_stream >> b; return b != 0; }
        case IntegerTag: { qint64 i = 0; m_stream >> i; return i; }
        case DoubleTag: { double d = 0; m_stream >> d; return d; }
        case TimestampTag: { Timestamp t; m_stream >> t.seconds >> t.nanos; return t; }
        case StringTag: { QString s; m_stream >> s; return s; }
        case BytesTag: { QByteArray b; m_stream >> b; return b; }
        case ReferenceTag: { Reference r; m_stream >> r.path; return r; }
        case GeoPointTag: { GeoPoint g; m_stream >> g.latitude >> g.longitude; return g; }
        case ArrayTag: {
            Array array;
            const std::optional<quint32> n = count();
            for (quint32 i = 0; n && i < *n && ok(); ++i)
                array.append(value(depth + 1));
            return array;
        }
        case MapTag: return fields(depth + 1);
        case ServerTimestampTag: return ServerTimestamp{};
        default:
            m_stream.setStatus(QDataStream::ReadCorruptData);
            return {};
        }
    }
    Map fields(int depth)
    {
        Map map;
        const std::optional<quint32> n = count();
        for (quint32 i = 0; n && i < *n && ok(); ++i) {
            QString key;
            m_stream >> key;
            map.insert(key, value(depth));
        }
        return map;
    }

private:
    QDataStream m_stream;
};

} // namespace

QByteArray LocalSerializer::encodeFields(const Map &fields)
{
    Writer writer;
    writer.fields(fields);
    return writer.take();
}

std::optional<Map> LocalSerializer::decodeFields(const QByteArray &bytes)
{
    Reader reader(bytes);
    Map fields = reader.fields(0);
    if (!reader.finished())
        return std::nullopt;
    return fields;
}

QByteArray LocalSerializer::encodeMutations(const QList<model::Mutation> &mutations)
{
    Writer writer;
    writer.stream() << quint32(mutations.size());
    for (const model::Mutation &mutation : mutations) {
        writer.stream() << kindTag(mutation.kind) << mutation.path;
        writer.fields(mutation.data);
    }
    return writer.take();
}

std::optional<QList<model::Mutation>> LocalSerializer::decodeMutations(const QByteArray &bytes)
{
    Reader reader(bytes);
    QList<model::Mutation> mutations;
    const std::optional<quint32> n = reader.count();
    for (quint32 i = 0; n && i < *n && reader.ok(); ++i) {
        quint8 tag = 0;
        model::Mutation mutation;
        reader.stream() >> tag >> mutation.path;
        const std::optional<model::Mutation::Kind> kind = kindFromTag(tag);
        if (!kind)
            return std::nullopt;
        mutation.kind = *kind;
        mutation.data = reader.fields(0);
        mutations.append(std::move(mutation));
    }
    if (!n || !reader.finished())
        return std::nullopt;
    return mutations;
}

QByteArray LocalSerializer::encodeQuery(const model::QueryShape &shape)
{
    Writer writer;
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
