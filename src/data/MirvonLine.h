#pragma once

#include <QList>
#include <QString>
#include <QTypeInfo>
#include <QUrl>

#include <optional>

// The daily line: the first real paragraph of a stand-up draft, read as
// inline markdown (bold, italic, strikethrough, code and links; no blocks).
namespace MirvonLine {

// A stretch of text in one style.
struct Run
{
    QString text;
    bool bold = false;
    bool italic = false;
    bool strikethrough = false;
    bool code = false;
    // Only absolute http and https URLs with a host become links.
    std::optional<QUrl> link;

    bool sameStyle(const Run &other) const;
    bool operator==(const Run &) const = default;
};

struct Line
{
    QList<Run> runs;

    // The text without markup, as notifications show it.
    QString plainText() const;
    bool operator==(const Line &) const = default;
};

// The first part between blank lines ("\n\n") that, trimmed, is not empty and
// does not begin with "#"; else the whole markdown untouched.
QString paragraph(const QString &markdown);
// Inline markdown to runs, in time linear in the text's length and without
// recursion, whatever its nesting. Markup that does not close stays literal
// text, so every input gives a line.
Line parseInline(const QString &text);
// parseInline(paragraph(markdown)).
Line firstLine(const QString &markdown);

} // namespace MirvonLine

// Qt values and optionals of them only, none pointing into the object: lists
// move them in memory as they grow or shift.
Q_DECLARE_TYPEINFO(MirvonLine::Run, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(MirvonLine::Line, Q_RELOCATABLE_TYPE);
