/*
 * Checks path segments and builds paths one checked segment at a time. parse splits the text on
 * '/' and extends an empty path through child, which runs checkSegment and stops at the first
 * refusal, reporting it through the optional error pointer.
 */
#include "ResourcePath.h"

namespace docdb::model {

std::optional<Error> ResourcePath::checkSegment(const QString &segment)
{
    auto refuse = [](const char *why) { return Error{Error::InvalidArgument, QString::fromUtf8(why)}; };
    if (segment.isEmpty())
        return refuse("A path segment is empty.");
    if (segment.contains(QLatin1Char('/')))
        return refuse("A path segment contains '/'.");
    if (segment == QLatin1String(".") || segment == QLatin1String(".."))
        return refuse("A path segment is '.' or '..'.");
    // The length test keeps "__" and "___" allowed, because they are too short to carry both a
    // "__" prefix and a "__" suffix, while "__x__" is refused.
    if (segment.size() >= 4 && segment.startsWith(QLatin1String("__")) && segment.endsWith(QLatin1String("__")))
        return refuse("A path segment is a reserved __name__.");
    // The limit counts UTF-8 bytes, not UTF-16 units, so 751 characters of two bytes each already
    // exceed it.
    if (segment.toUtf8().size() > 1500)
        return refuse("A path segment is longer than 1500 bytes.");
    return std::nullopt;
}

std::optional<ResourcePath> ResourcePath::parse(const QString &text, Error *error)
{
    ResourcePath path;
    // Empty text, or a leading, trailing or doubled '/', yields an empty segment and is refused.
    for (const QString &segment : text.split(QLatin1Char('/'))) {
        std::optional<ResourcePath> next = path.child(segment, error);
        if (!next)
            return std::nullopt;
        path = std::move(*next);
    }
    return path;
}

std::optional<ResourcePath> ResourcePath::child(const QString &segment, Error *error) const
{
    if (std::optional<Error> refused = checkSegment(segment)) {
        if (error)
            *error = *refused;
        return std::nullopt;
    }
    ResourcePath path = *this;
    path.m_segments.append(segment);
    return path;
}

ResourcePath ResourcePath::parent() const
{
    ResourcePath path = *this;
    // The parent of an empty path is the empty path.
    if (!path.m_segments.isEmpty())
        path.m_segments.removeLast();
    return path;
}

} // namespace docdb::model
