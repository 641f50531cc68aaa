/*
 * Orders texts by the Unicode scalar values of their NFC forms, compared element by element.
 */
#include "TextOrder.h"

#include <algorithm>

namespace TextOrder {

QList<uint> key(const QString &text)
{
    return text.normalized(QString::NormalizationForm_C).toUcs4();
}

int compare(const QString &a, const QString &b)
{
    const QList<uint> left = key(a);
    const QList<uint> right = key(b);
    const auto order = std::lexicographical_compare_three_way(left.cbegin(), left.cend(), right.cbegin(), right.cend());
    // Folds the three-way result to -1, 0 or 1.
    return order < 0 ? -1 : order > 0 ? 1 : 0;
}

} // namespace TextOrder
