/*
 * Cuts a string at its first grapheme boundary; when there is none, as for empty text, the text is
 * returned whole.
 */
#include "Graphemes.h"

#include <QTextBoundaryFinder>

namespace Graphemes {

QString first(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    const qsizetype end = finder.toNextBoundary();
    return end < 0 ? text : text.left(end);
}

} // namespace Graphemes
