/*
 * Converts values, documents and document names between the library's model and the service's v1
 * protobuf form. Names are mapped through the root prefix: documentName prepends it to relative
 * paths and pathFromName strips it when present, so a name into another database passes both ways
 * unchanged. toProto recurses through arrays and maps and stops at the first sentinel it meets.
 * fromProto recurses the other way, never fails and reads unknown kinds as null. snapshotFromProto
 * combines these to turn a received document into a snapshot.
 */
#include "ValueProto.h"

namespace docdb::model {

namespace {
// Copies the bytes together with their length, so embedded zero characters survive.
std::string utf8(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), size_t(bytes.size()));
}
QString fromUtf8(const std::string &text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}
}

// The prefix is derived from m_root, which works only because m_root is declared before
// m_rootPrefix in the class. For example, root "projects/P/databases/D/documents" gives
// "projects/P/databases/D/documents/".
ValueProto::ValueProto(QString documentsRoot)
    : m_root(std::move(documentsRoot)), m_rootPrefix(utf8(m_root) + "/")
{
}

std::string ValueProto::documentName(const QString &path) const
{
    // A path starting with "projects/" is taken as a full name and passed through, while "a/b"
    // becomes the root prefix followed by "a/b".
    if (path.startsWith(QLatin1String("projects/")))
        return utf8(path);
    return m_rootPrefix + utf8(path);
}

QString ValueProto::pathFromName(const std::string &name) const
{
    // Comparing the first prefix-length characters tests for the prefix, so a shorter name or one
    // naming another database is returned whole.
    if (name.compare(0, m_rootPrefix.size(), m_rootPrefix) == 0)
        return fromUtf8(name.substr(m_rootPrefix.size()));
    return fromUtf8(name);
}

std::optional<Error> ValueProto::toProto(const Value &value, v1::Value *out) const
{
    switch (value.kind()) {
    case Value::Kind::Null:
        out->set_null_value(google::protobuf::NULL_VALUE);
        break;
    case Value::Kind::Bool:
        out->set_boolean_value(value.toBool());
        break;
    case Value::Kind::Integer:
        out->set_integer_value(value.toInteger());
        break;
    case Value::Kind::Double:
        out->set_double_value(value.toDouble());
        break;
    case Value::Kind::Timestamp: {
        const Timestamp t = value.toTimestamp();
        out->mutable_timestamp_value()->set_seconds(t.seconds);
        out->mutable_timestamp_value()->set_nanos(t.nanos);
        break;
    }
    case Value::Kind::String:
        out->set_string_value(utf8(value.toString()));
        break;
    case Value::Kind::Bytes: {
        const QByteArray bytes = value.toBytes();
        out->set_bytes_value(bytes.constData(), size_t(bytes.size()));
        break;
    }
    case Value::Kind::Reference:
        out->set_reference_value(documentName(value.toReference().path));
        break;
    case Value::Kind::GeoPoint:
        out->mutable_geo_point_value()->set_latitude(value.toGeoPoint().latitude);
        out->mutable_geo_point_value()->set_longitude(value.toGeoPoint().longitude);
        break;
    case Value::Kind::Array: {
        v1::ArrayValue *array = out->mutable_array_value();
        // When an error is returned, out keeps the elements written before it and is incomplete.
        for (const Value &element : *value.arrayIf()) {
            if (element.isServerTimestamp())
                return Error{Error::InvalidArgument, QStringLiteral("A server timestamp cannot be an array element.")};
            if (std::optional<Error> error = toProto(element, array->add_values()))
                return error;
        }
        break;
    }
    case Value::Kind::Map: {
        auto *fields = out->mutable_map_value()->mutable_fields();
        const Map &map = *value.mapIf();
        for (auto it = map.begin(); it != map.end(); ++it)
            if (std::optional<Error> error = toProto(it.value(), &(*fields)[utf8(it.key())]))
                return error;
        break;
    }
    // A sentinel met directly, outside the stripping done in WriteBuilder, is refused.
    case Value::Kind::ServerTimestamp:
        return Error{Error::InvalidArgument, QStringLiteral("A server timestamp is only allowed as a field of a write.")};
    }
    return std::nullopt;
}

Value ValueProto::fromProto(const v1::Value &value) const
{
    switch (value.value_type_case()) {
    case v1::Value::kNullValue:
    // An unset value reads as null, just as an explicit null does.
    case v1::Value::VALUE_TYPE_NOT_SET:
        return Value();
    case v1::Value::kBooleanValue:
        return Value(value.boolean_value());
    case v1::Value::kIntegerValue:
        return Value(qint64(value.integer_value()));
    case v1::Value::kDoubleValue:
        return Value(value.double_value());
    case v1::Value::kTimestampValue:
        return Value(Timestamp{value.timestamp_value().seconds(), value.timestamp_value().nanos()});
    case v1::Value::kStringValue:
        return Value(fromUtf8(value.string_value()));
    case v1::Value::kBytesValue:
        return Value(QByteArray(value.bytes_value().data(), qsizetype(value.bytes_value().size())));
    case v1::Value::kReferenceValue:
        // A reference in this database comes back relative to the root, and any other keeps its
        // full name.
        return Value(Reference{pathFromName(value.reference_value())});
    case v1::Value::kGeoPointValue:
        return Value(GeoPoint{value.geo_point_value().latitude(), value.geo_point_value().longitude()});
    case v1::Value::kArrayValue: {
        Array array;
        array.reserve(value.array_value().values_size());
        // Each element converts recursively, and reserve sizes the array once beforehand.
        for (const v1::Value &element : value.array_value().values())
            array.append(fromProto(element));
        return Value(std::move(array));
    }
    case v1::Value::kMapValue:
        return Value(fieldsFromProto(value.map_value().fields()));
    default:
        // Kinds this layer does not model (e.g. pipeline-only values) read as null.
        return Value();
    }
}

Map ValueProto::fieldsFromProto(const google::protobuf::Map<std::string, v1::Value> &fields) const
{
    Map map;
    // Each key is decoded from UTF-8 and its value converted recursively.
    for (const auto &[key, value] : fields)
        map.insert(fromUtf8(key), fromProto(value));
    return map;
}

DocumentSnapshot ValueProto::snapshotFromProto(const v1::Document &document) const
{
    DocumentSnapshot snapshot;
    snapshot.path = pathFromName(document.name());
    // The id is the text after the last '/', so "rooms/r1" gives "r1". A name outside the root
    // keeps its full path and still yields its last segment.
    snapshot.id = snapshot.path.section(QLatin1Char('/'), -1);
    // Every snapshot built here is marked existing.
    snapshot.exists = true;
    snapshot.data = fieldsFromProto(document.fields());
    snapshot.updateTime = Timestamp{document.update_time().seconds(), document.update_time().nanos()};
    return snapshot;
}

} // namespace docdb::model
