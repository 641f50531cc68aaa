#pragma once

#include <QString>

// `piece` over and over, cut at `size` characters: service text at lengths
// nobody types.
inline QString longText(const QString &piece, qsizetype size)
{
    QString text;
    text.reserve(size + piece.size());
    while (text.size() < size)
        text += piece;
    text.resize(size);
    return text;
}
