#pragma once

#include <QString>

// User-perceived characters: a letter with its accents, an emoji with its
// modifiers, a surrogate pair are each one.
namespace Graphemes {

// The first character of text; empty for empty text.
QString first(const QString &text);

} // namespace Graphemes
