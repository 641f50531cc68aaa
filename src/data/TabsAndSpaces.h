#pragma once

#include <QString>

// The blanks a typed line, a tag or a search text loses at its ends: tabs and
// the space separators (the plain, no-break and other Unicode spaces). Line
// breaks are not among them.
namespace TabsAndSpaces {

bool isBlank(QChar c);
QString trimmed(const QString &text);

} // namespace TabsAndSpaces
