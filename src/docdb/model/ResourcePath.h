#pragma once

#include "../Error.h"

#include <QStringList>

#include <optional>

namespace docdb::model {

// A path of segments below the database's documents root; an even number of
// segments names a document, an odd one a collection. Segments are checked
// one by one so outside text can never name another path.
class ResourcePath
{
public:
    ResourcePath() = default;

    // Why a segment is refused, or nothing when it is a valid id.
    static std::optional<Error> checkSegment(const QString &segment);
    // A path from "a/b/c" text, every segment checked.
    static std::optional<ResourcePath> parse(const QString &text, Error *error = nullptr);

    // This path with one more segment, or the reason it is refused.
    std::optional<ResourcePath> child(const QString &segment, Error *error = nullptr) const;
    ResourcePath parent() const;

    const QStringList &segments() const { return m_segments; }
    bool isEmpty() const { return m_segments.isEmpty(); }
    bool isDocument() const { return !m_segments.isEmpty() && m_segments.size() % 2 == 0; }
    QString lastSegment() const { return m_segments.isEmpty() ? QString() : m_segments.last(); }
    QString toString() const { return m_segments.join(QLatin1Char('/')); }

    bool operator==(const ResourcePath &) const = default;
    bool operator<(const ResourcePath &other) const { return m_segments < other.m_segments; }

private:
    QStringList m_segments;
};

} // namespace docdb::model
