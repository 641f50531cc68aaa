#pragma once

#include <QList>
#include <QString>

// Plain text order: the Unicode scalar values of the canonically composed
// texts, one after another. Case-sensitive and independent of the locale, so
// "Z" sorts before "a" and a character outside the BMP after every BMP one.
namespace TextOrder {

QList<uint> key(const QString &text);
int compare(const QString &a, const QString &b);

} // namespace TextOrder
