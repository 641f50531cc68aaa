/*
 * Converts between the model's values, documents, writes and queries and the service's v1 protobuf
 * messages, all relative to one documents root. Paths become names by prefixing the root, and
 * names lose that prefix on the way back. decodeValue and encodeValue recurse through arrays and
 * maps, and encodeMutation first strips server-timestamp sentinels out into transforms. For the
 * listen stream, decodeWatchChange turns each response into a WatchChange. When it is given a
 * KnownDocument lookup, it compares the wire fields with the held copy through sameFields and
 * sameValue, which read the wire values in place, so a document that has not changed is not
 * decoded again.
 */
#include "Serializer.h"

#include "../model/FieldNames.h"
#include "../model/FieldPath.h"
#include "Utf8.h"

#include <QVarLengthArray>

#include <algorithm>
#include <string_view>

namespace docdb::remote {

namespace {
// The map without its sentinels; the sentinels' dotted field paths go to transforms.
void takeSentinels(const Map &in, const QString &prefix, Map *out, QStringList *transforms)
{
    // Walks one map level, with prefix holding the quoted, dotted path of the enclosing maps. For
    // example, {a: {b: <sentinel>, c: 1}} yields {a: {c: 1}} and the transform path a.b.
    for (auto it = in.begin(); it != in.end(); ++it) {
        const QString path = prefix + model::quoteFieldName(it.key());
        if (it.value().isServerTimestamp()) {
            transforms->append(path);
        } else if (const Map *inner = it.value().mapIf()) {
            Map stripped;
            takeSentinels(*inner, path + QLatin1Char('.'), &stripped, transforms);
            // The inner map is kept even when every field in it was a sentinel, in which case it
            // becomes an empty map.
            out->insert(it.key(), Value(std::move(stripped)));
        } else {
            // Arrays are copied as they are, so a sentinel inside one is left for encodeValue to
            // refuse.
            out->insert(it.key(), it.value());
        }
    }
}

QList<int> targetIds(const google::protobuf::RepeatedField<int32_t> &ids)
{
    return QList<int>(ids.begin(), ids.end());
}
}

Serializer::Serializer(QString documentsRoot)
    : m_root(std::move(documentsRoot)), m_rootPrefix(toUtf8String(m_root) + "/")
{
}

std::string Serializer::documentName(const QString &path) const
{
    // A path that already starts with projects/ is taken as a full name and passed through, so a
    // name that pathFromName returned whole goes back out unchanged.
    if (path.startsWith(QLatin1String("projects/")))
        return toUtf8String(path);
    return m_rootPrefix + toUtf8String(path);
}

QString Serializer::pathFromName(const std::string &name) const
{
    // Only a name under this root loses its prefix; any other name, such as a reference into
    // another database, comes back whole.
    if (name.compare(0, m_rootPrefix.size(), m_rootPrefix) == 0)
        return fromUtf8String(name.substr(m_rootPrefix.size()));
    return fromUtf8String(name);
}

std::optional<Error> Serializer::encodeValue(const Value &value, v1::Value *out) const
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
        out->set_string_value(toUtf8String(value.toString()));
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
        // An error stops the walk at once, and the elements already added stay in out, so out is
        // incomplete whenever an error is returned.
        for (const Value &element : *value.arrayIf()) {
            // takeSentinels does not look inside arrays, so a sentinel that reaches here is
            // refused.
            if (element.isServerTimestamp())
                return Error{Error::InvalidArgument, QStringLiteral("A server timestamp cannot be an array element.")};
            if (std::optional<Error> error = encodeValue(element, array->add_values()))
                return error;
        }
        break;
    }
    case Value::Kind::Map: {
        auto *fields = out->mutable_map_value()->mutable_fields();
        const Map &map = *value.mapIf();
        for (auto it = map.begin(); it != map.end(); ++it)
            if (std::optional<Error> error = encodeValue(it.value(), &(*fields)[toUtf8String(it.key())]))
                return error;
        break;
    }
    case Value::Kind::ServerTimestamp:
        // A sentinel that reaches here was not removed by takeSentinels, for example a query
        // filter value or a map encoded outside a write.
        return Error{Error::InvalidArgument, QStringLiteral("A server timestamp is only allowed as a field of a write.")};
    }
    return std::nullopt;
}

Value Serializer::decodeValue(const v1::Value &value) const
{
    switch (value.value_type_case()) {
    case v1::Value::kNullValue:
    case v1::Value::VALUE_TYPE_NOT_SET:
        // A value with no kind set reads as null, the same as an explicit null.
        return Value();
    case v1::Value::kBooleanValue:
        return Value(value.boolean_value());
    case v1::Value::kIntegerValue:
        return Value(qint64(value.integer_value()));
    case v1::Value::kDoubleValue:
        return Value(value.double_value());
    case v1::Value::kTimestampValue:
        return Value(decodeTimestamp(value.timestamp_value()));
    case v1::Value::kStringValue:
        return Value(fromUtf8String(value.string_value()));
    case v1::Value::kBytesValue:
        return Value(QByteArray(value.bytes_value().data(), qsizetype(value.bytes_value().size())));
    case v1::Value::kReferenceValue:
        return Value(Reference{pathFromName(value.reference_value())});
    case v1::Value::kGeoPointValue:
        return Value(GeoPoint{value.geo_point_value().latitude(), value.geo_point_value().longitude()});
    case v1::Value::kArrayValue: {
        Array array;
        array.reserve(value.array_value().values_size());
        for (const v1::Value &element : value.array_value().values())
            array.append(decodeValue(element));
        return Value(std::move(array));
    }
    case v1::Value::kMapValue:
        return Value(decodeFields(value.map_value().fields()));
    default:
        // Kinds this layer does not model (e.g. pipeline-only values) read as null.
        return Value();
    }
}

bool Serializer::sameValue(const v1::Value &value, const Value &held) const
{
    switch (value.value_type_case()) {
    case v1::Value::kStringValue: {
        const QString *text = held.stringIf();
        // Compares the wire's UTF-8 with the held UTF-16 in place, so no QString is built for the
        // comparison.
        return text && QAnyStringView::equal(QUtf8StringView(value.string_value()), *text);
    }
    case v1::Value::kReferenceValue: {
        const Reference *reference = held.referenceIf();
        if (!reference)
            return false;
        std::string_view name = value.reference_value();
        // Strips the root prefix the way pathFromName does, but on a view, so the comparison
        // allocates nothing. A name from another database keeps its prefix and must equal the held
        // path as a whole.
        if (name.substr(0, m_rootPrefix.size()) == m_rootPrefix)
            name.remove_prefix(m_rootPrefix.size());
        return QAnyStringView::equal(QUtf8StringView(name), reference->path);
    }
    case v1::Value::kBytesValue: {
        if (!held.isBytes())
            return false;
        const std::string &bytes = value.bytes_value();
        return held.toBytes() == QByteArrayView(bytes.data(), qsizetype(bytes.size()));
    }
    case v1::Value::kArrayValue: {
        const Array *array = held.arrayIf();
        // Sizes are compared first, so the loop can index both sides without going out of range.
        if (!array || array->size() != value.array_value().values_size())
            return false;
        for (qsizetype i = 0; i < array->size(); ++i)
            if (!sameValue(value.array_value().values(int(i)), array->at(i)))
                return false;
        return true;
    }
    case v1::Value::kMapValue: {
        const Map *map = held.mapIf();
        return map && sameFields(value.map_value().fields(), *map);
    }
    default:
        // Every other kind decodes without allocating: compare the decoded value.
        return decodeValue(value) == held;
    }
}

bool Serializer::sameFields(const google::protobuf::Map<std::string, v1::Value> &fields, const Map &held) const
{
    // Equal sizes, together with every wire key being found with an equal value, mean both maps
    // hold the same keys, since neither map repeats a key.
    if (qsizetype(fields.size()) != held.size())
        return false;
    QVarLengthArray<char16_t, 64> key;
    for (const auto &[name, value] : fields) {
        // A plain-ASCII name is looked up through a view on the stack; any
        // other is converted.
        const bool ascii = std::all_of(name.begin(), name.end(), [](char c) { return uchar(c) < 0x80; });
        Map::const_iterator it;
        if (ascii) {
            // Each ASCII byte is widened to one UTF-16 unit in the reused buffer. fromRawData
            // wraps that buffer without copying, so the buffer must not change before constFind
            // returns; this holds because the next resize comes only on the next field.
            key.resize(qsizetype(name.size()));
            std::copy(name.begin(), name.end(), key.begin());
            it = held.constFind(QString::fromRawData(reinterpret_cast<const QChar *>(key.constData()), key.size()));
        } else {
            // A non-ASCII name needs real UTF-8 decoding, which builds a QString.
            it = held.constFind(fromUtf8String(name));
        }
        if (it == held.constEnd() || !sameValue(value, it.value()))
            return false;
    }
    return true;
}

Map Serializer::decodeFields(const google::protobuf::Map<std::string, v1::Value> &fields) const
{
    // The wire's map is in no order: the fields are sorted once, at the end.
    Map::Entries entries;
    entries.reserve(qsizetype(fields.size()));
    for (const auto &[key, value] : fields)
        entries.emplace_back(model::FieldNames::fromUtf8(key), decodeValue(value));
    return Map::fromEntries(std::move(entries));
}

Timestamp Serializer::decodeTimestamp(const google::protobuf::Timestamp &timestamp)
{
    return Timestamp{timestamp.seconds(), timestamp.nanos()};
}

DocumentSnapshot Serializer::decodeDocument(const v1::Document &document) const
{
    DocumentSnapshot snapshot;
    snapshot.path = pathFromName(document.name());
    // The id is the last path segment, so rooms/r1/messages/m7 gives m7.
    snapshot.id = snapshot.path.section(QLatin1Char('/'), -1);
    // exists is set without a check, because every snapshot built here comes from a Document
    // message.
    snapshot.exists = true;
    snapshot.data = decodeFields(document.fields());
    // Only the update time is read; the Document's create time is not kept.
    snapshot.updateTime = decodeTimestamp(document.update_time());
    return snapshot;
}

std::optional<Error> Serializer::encodeFields(const Map &data, v1::Write *write) const
{
    Map plain;
    QStringList transforms;
    // Sentinels are taken out first, at any map depth, so encodeValue below does not meet one
    // inside a map; one inside an array still fails.
    takeSentinels(data, QString(), &plain, &transforms);
    auto *fields = write->mutable_update()->mutable_fields();
    for (auto it = plain.begin(); it != plain.end(); ++it)
        if (std::optional<Error> error = encodeValue(it.value(), &(*fields)[toUtf8String(it.key())]))
            return error;
    // Each sentinel becomes a REQUEST_TIME transform on its dotted path, in the order
    // takeSentinels found them.
    for (const QString &field : transforms) {
        v1::DocumentTransform::FieldTransform *transform = write->add_update_transforms();
        transform->set_field_path(toUtf8String(field));
        transform->set_set_to_server_value(v1::DocumentTransform::FieldTransform::REQUEST_TIME);
    }
    return std::nullopt;
}

Result<v1::Write> Serializer::encodeMutation(const model::Mutation &mutation) const
{
    using Kind = model::Mutation::Kind;
    v1::Write write;
    // A delete carries only the name: mutation.check() is not run and the data is ignored.
    if (mutation.kind == Kind::Delete) {
        write.set_delete_(documentName(mutation.path));
        return write;
    }
    if (std::optional<Error> error = mutation.check())
        return *error;
    write.mutable_update()->set_name(documentName(mutation.path));
    if (std::optional<Error> error = encodeFields(mutation.data, &write))
        return *error;
    // Any other kind sends no mask, so its fields replace the whole stored document.
    if (mutation.kind == Kind::Merge || mutation.kind == Kind::Update) {
        // Only the given keys change; a key given as a sentinel is set by its
        // transform alone.
        v1::DocumentMask *mask = write.mutable_update_mask();
        // The mask names top-level keys only, so a nested map is replaced whole even when some of
        // its fields were sentinels. For example, Merge {a: 1, t: <sentinel>} gives the mask [a]
        // and a transform on t.
        for (auto it = mutation.data.begin(); it != mutation.data.end(); ++it)
            if (!it.value().isServerTimestamp())
                mask->add_field_paths(toUtf8String(model::quoteFieldName(it.key())));
    }
    // Update requires the document to exist and Create requires it not to; every other kind writes
    // without a precondition.
    if (mutation.kind == Kind::Update)
        write.mutable_current_document()->set_exists(true);
    else if (mutation.kind == Kind::Create)
        write.mutable_current_document()->set_exists(false);
    return write;
}

std::optional<Error> Serializer::encodeQuery(const model::QueryShape &shape, v1::StructuredQuery *out,
                                             std::string *parent) const
{
    const model::ResourcePath parentPath = shape.collection.parent();
    *parent = toUtf8String(m_root);
    if (!parentPath.isEmpty())
        *parent += "/" + toUtf8String(parentPath.toString());
    out->add_from()->set_collection_id(toUtf8String(shape.collection.lastSegment()));

    std::vector<v1::StructuredQuery::Filter> filters;
    for (const model::FieldFilter &filter : shape.filters) {
        v1::StructuredQuery::Filter proto;
        const std::string field = toUtf8String(model::quoteFieldName(filter.field));
        // Equality with null is the service's IS_NULL test.
        if (filter.op == model::FieldFilter::Op::Equal && filter.value.isNull()) {
            proto.mutable_unary_filter()->set_op(v1::StructuredQuery::UnaryFilter::IS_NULL);
            proto.mutable_unary_filter()->mutable_field()->set_field_path(field);
        } else {
            v1::StructuredQuery::FieldFilter *fieldFilter = proto.mutable_field_filter();
            fieldFilter->mutable_field()->set_field_path(field);
            // Any operator other than Equal is sent as greater-than-or-equal.
            fieldFilter->set_op(filter.op == model::FieldFilter::Op::Equal
                                    ? v1::StructuredQuery::FieldFilter::EQUAL
                                    : v1::StructuredQuery::FieldFilter::GREATER_THAN_OR_EQUAL);
            if (std::optional<Error> error = encodeValue(filter.value, fieldFilter->mutable_value()))
                return error;
        }
        filters.push_back(std::move(proto));
    }
    // A single filter goes in as where directly, two or more are ANDed in a composite filter, and
    // none leaves where unset.
    if (filters.size() == 1) {
        *out->mutable_where() = std::move(filters.front());
    } else if (filters.size() > 1) {
        v1::StructuredQuery::CompositeFilter *composite = out->mutable_where()->mutable_composite_filter();
        composite->set_op(v1::StructuredQuery::CompositeFilter::AND);
        for (v1::StructuredQuery::Filter &filter : filters)
            *composite->add_filters() = std::move(filter);
    }
    // Orders keep the shape's sequence, each with its own direction.
    for (const model::OrderBy &order : shape.orders) {
        v1::StructuredQuery::Order *proto = out->add_order_by();
        proto->mutable_field()->set_field_path(toUtf8String(model::quoteFieldName(order.field)));
        proto->set_direction(order.descending ? v1::StructuredQuery::DESCENDING : v1::StructuredQuery::ASCENDING);
    }
    return std::nullopt;
}

std::optional<WatchChange> Serializer::decodeWatchChange(const v1::ListenResponse &response,
                                                         const KnownDocument &known) const
{
    switch (response.response_type_case()) {
    case v1::ListenResponse::kTargetChange: {
        const v1::TargetChange &proto = response.target_change();
        WatchTargetChange change;
        switch (proto.target_change_type()) {
        case v1::TargetChange::ADD: change.state = WatchTargetChange::State::Add; break;
        case v1::TargetChange::REMOVE: change.state = WatchTargetChange::State::Remove; break;
        case v1::TargetChange::CURRENT: change.state = WatchTargetChange::State::Current; break;
        case v1::TargetChange::RESET: change.state = WatchTargetChange::State::Reset; break;
        // A type that is not listed, or no type at all, reads as NoChange.
        default: change.state = WatchTargetChange::State::NoChange; break;
        }
        change.targetIds = targetIds(proto.target_ids());
        change.resumeToken = proto.resume_token();
        // readTime stays empty when the message has none, instead of holding a zero timestamp.
        if (proto.has_read_time())
            change.readTime = decodeTimestamp(proto.read_time());
        if (proto.has_cause()) {
            change.causeCode = proto.cause().code();
            change.causeMessage = proto.cause().message();
        }
        return change;
    }
    case v1::ListenResponse::kDocumentChange: {
        const v1::DocumentChange &proto = response.document_change();
        WatchDocumentChange change;
        change.path = pathFromName(proto.document().name());
        // known is optional: when it is empty, or knows no document at the path, the document is
        // decoded in full.
        const DocumentSnapshot *held = known ? known(change.path) : nullptr;
        // The cheap tests run first, so existence and update time rule out most changed documents
        // before sameFields walks every value.
        if (held && held->exists && held->updateTime == decodeTimestamp(proto.document().update_time())
            && sameFields(proto.document().fields(), held->data)) {
            // The held snapshot is copied into the change, so the change does not depend on the
            // caller's store staying unchanged.
            change.document = *held;
            change.unchanged = true;
        } else {
            change.document = decodeDocument(proto.document());
        }
        change.updatedTargetIds = targetIds(proto.target_ids());
        change.removedTargetIds = targetIds(proto.removed_target_ids());
        return change;
    }
    case v1::ListenResponse::kDocumentDelete: {
        WatchDocumentChange change;
        change.path = pathFromName(response.document_delete().document());
        // A delete carries no document and is marked deleted, while a remove below only takes the
        // document out of the listed targets.
        change.deleted = true;
        change.removedTargetIds = targetIds(response.document_delete().removed_target_ids());
        return change;
    }
    case v1::ListenResponse::kDocumentRemove: {
        WatchDocumentChange change;
        change.path = pathFromName(response.document_remove().document());
        change.removedTargetIds = targetIds(response.document_remove().removed_target_ids());
        return change;
    }
    case v1::ListenResponse::kFilter:
        return WatchExistenceFilter{response.filter().target_id(), response.filter().count()};
    default:
        // Any other response type, or a response with no type set, gives nothing.
        return std::nullopt;
    }
}

} // namespace docdb::remote
