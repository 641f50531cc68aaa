#include "TagColor.h"

#include "SystemColor.h"

namespace TagColor {

const QList<QColor> &tagPalette()
{
    static const QList<QColor> palette = {
        SystemColor::blue(),   SystemColor::green(), SystemColor::orange(), SystemColor::purple(),
        SystemColor::pink(),   SystemColor::teal(),  QColor::fromRgbF(0.98f, 0.45f, 0.09f), SystemColor::indigo(),
    };
    return palette;
}

int paletteIndex(const QString &tag)
{
    // Sum over code points (scalars), not UTF-16 units: a surrogate pair counts once.
    const qsizetype size = tagPalette().size();
    qint64 b = 0;
    for (const char32_t scalar : tag.toUcs4())
        b = (b + scalar) % size;
    return int(b);
}

QColor tagColor(const QString &tag) { return tagPalette().at(paletteIndex(tag)); }

} // namespace TagColor
