/*
 * Builds v1 Write messages for set, create, update and delete. fill does the shared work:
 * takeSentinels copies the data without its server-timestamp sentinels and collects their quoted,
 * dotted field paths. The plain fields are then converted through ValueProto, and each collected
 * path becomes a request-time transform. set adds a mask for merges, and create and update reuse
 * set, adding only an existence precondition.
 */
#include "WriteBuilder.h"

#include "FieldPath.h"

namespace docdb::model {

namespace {
std::string utf8(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), size_t(bytes.size()));
}

// The map without its sentinels; the sentinels' dotted field paths go to transforms.
std::optional<Error> takeSentinels(const Map &in, const QString &prefix, Map *out, QStringList *transforms)
{
    for (auto it = in.begin(); it != in.end(); ++it) {
        // Empty names are refused at every map depth, before anything is written for that key.
        if (it.key().isEmpty())
            return Error{Error::InvalidArgument, QStringLiteral("A field name is empty.")};
        // Paths are built one quoted segment at a time, so {"a b": {"t": sentinel}} yields the
        // transform path `a b`.t.
        const QString path = prefix + quoteFieldName(it.key());
        if (it.value().isServerTimestamp()) {
            transforms->append(path);
        } else if (const Map *inner = it.value().mapIf()) {
            Map stripped;
            if (std::optional<Error> error = takeSentinels(*inner, path + QLatin1Char('.'), &stripped, transforms))
                return error;
            // A map whose only entries were sentinels is kept as an empty map rather than dropped.
            out->insert(it.key(), Value(std::move(stripped)));
        } else {
            out->insert(it.key(), it.value());
        }
    }
    return std::nullopt;
}
}

std::optional<Error> WriteBuilder::fill(v1::Write *write, const QString &path, const Map &data) const
{
    Map plain;
    QStringList transforms;
    if (std::optional<Error> error = takeSentinels(data, QString(), &plain, &transforms))
        return error;
    v1::Document *document = write->mutable_update();
    document->set_name(m_values.documentName(path));
    auto *fields = document->mutable_fields();
    for (auto it = plain.begin(); it != plain.end(); ++it)
        if (std::optional<Error> error = m_values.toProto(it.value(), &(*fields)[utf8(it.key())]))
            return error;
    for (const QString &field : transforms) {
        v1::DocumentTransform::FieldTransform *transform = write->add_update_transforms();
        transform->set_field_path(utf8(field));
        transform->set_set_to_server_value(v1::DocumentTransform::FieldTransform::REQUEST_TIME);
    }
    return std::nullopt;
}

Result<v1::Write> WriteBuilder::set(const QString &path, const Map &data, SetOptions options) const
{
    v1::Write write;
    if (std::optional<Error> error = fill(&write, path, data))
        return *error;
    if (options.merge) {
        // Only the given keys change; a key given as a sentinel is set by its
        // transform alone.
        v1::DocumentMask *mask = write.mutable_update_mask();
        // The mask lists top-level keys only, so a nested map given under a key replaces that
        // whole map. For example, {a: 1, t: sentinel} masks just a, and t changes only through its
        // transform.
        for (auto it = data.begin(); it != data.end(); ++it)
            if (!it.value().isServerTimestamp())
                mask->add_field_paths(utf8(quoteFieldName(it.key())));
    }
    return write;
}

Result<v1::Write> WriteBuilder::create(const QString &path, const Map &data) const
{
    // create is a plain set plus the precondition that no document exists yet.
    Result<v1::Write> write = set(path, data, {});
    if (write.ok())
        write.value().mutable_current_document()->set_exists(false);
    return write;
}

Result<v1::Write> WriteBuilder::update(const QString &path, const Map &fields) const
{
    // update is a merge set plus the precondition that the document exists, so its mask limits the
    // change to the given keys.
    Result<v1::Write> write = set(path, fields, SetOptions{true});
    if (write.ok())
        write.value().mutable_current_document()->set_exists(true);
    return write;
}

v1::Write WriteBuilder::remove(const QString &path) const
{
    v1::Write write;
    // A delete carries only the full document name and no precondition.
    write.set_delete_(m_values.documentName(path));
    return write;
}

} // namespace docdb::model
