#pragma once

#include <QCoreApplication>
#include <QSize>
#include <QString>

#include <optional>

class QColor;
class QPainter;
class QRectF;

// The heading of a group of tasks that share a first tag, as the painted
// lists draw it: a dot of the tag's colour, "#" and the tag, then the count;
// "No tag" for the group without one.
class TagGroupHeading
{
    Q_DECLARE_TR_FUNCTIONS(TagGroupHeading)

public:
    TagGroupHeading() = delete;

    // The heading's text without the count: "#eng" or "No tag".
    static QString titleFor(const std::optional<QString> &tag);
    static QSize headingSize(const std::optional<QString> &tag, int count);
    static void paint(QPainter &painter, const QRectF &rect, const std::optional<QString> &tag, int count,
                      const QColor &ink);
};
