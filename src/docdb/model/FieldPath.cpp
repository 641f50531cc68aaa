/*
 * Turns a field name into the service's field-path text, escaping only names that are not plain
 * identifiers.
 */
#include "FieldPath.h"

namespace docdb::model {

QString quoteFieldName(const QString &name)
{
    // Empty or digit-led names are never plain, so "2nd" becomes `2nd`.
    bool simple = !name.isEmpty() && !name.front().isDigit();
    for (QChar c : name) {
        if (!(c == QLatin1Char('_') || (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
              || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9')))) {
            simple = false;
            break;
        }
    }
    if (simple)
        return name;
    QString quoted = name;
    // Backslashes are doubled first, so the backslash added before a backtick is not doubled
    // again.
    quoted.replace(QLatin1String("\\"), QLatin1String("\\\\"));
    quoted.replace(QLatin1String("`"), QLatin1String("\\`"));
    return QLatin1Char('`') + quoted + QLatin1Char('`');
}

} // namespace docdb::model
