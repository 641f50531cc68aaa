/*
 * Reads, writes and draws ten digit outlines measured at one pixel size. The build tool makes a
 * set with fromFont and writes it with save; the program reads it once through packed, which calls
 * load on a bundled resource. save and load must use the same stream version and field order: the
 * tag, size, ascent and descent, then each digit's advance and outline. cellWidth and draw scale
 * everything from m_size to the requested pixel size, and both do nothing useful while m_size is
 * zero.
 */
#include "CountDigits.h"

#include <QDataStream>
#include <QFile>
#include <QPainter>
#include <QRawFont>

#include <algorithm>

namespace {

// The packed form: a tag and version, then the face's size, ascent and
// descent, then each digit's advance and outline.
constexpr quint32 formatTag = 0x4d43'4431; // "MCD1"
constexpr auto streamVersion = QDataStream::Qt_6_4;

} // namespace

const CountDigits &CountDigits::packed()
{
    // Built once, on first call. If the resource cannot be opened or load rejects it, the set
    // stays empty (m_size 0): cellWidth then returns 0 and draw paints nothing.
    static const CountDigits digits = [] {
        CountDigits read;
        QFile file(QStringLiteral(":/menubar/count-digits"));
        if (file.open(QIODevice::ReadOnly))
            read.load(&file);
        return read;
    }();
    return digits;
}

CountDigits CountDigits::fromFont(const QRawFont &font)
{
    CountDigits digits;
    digits.m_size = font.pixelSize();
    digits.m_ascent = font.ascent();
    digits.m_descent = font.descent();
    for (int d = 0; d < 10; ++d) {
        const QList<quint32> glyphs = font.glyphIndexesForString(QString(QChar(u'0' + d)));
        // A digit that maps to no glyph, or to several, makes the whole set empty rather than
        // partly filled.
        if (glyphs.size() != 1)
            return {};
        digits.m_digits[d] = {font.advancesForGlyphIndexes(glyphs).value(0).x(), font.pathForGlyph(glyphs[0])};
    }
    return digits;
}

bool CountDigits::save(QIODevice *to) const
{
    QDataStream out(to);
    out.setVersion(streamVersion);
    out << formatTag << m_size << m_ascent << m_descent;
    for (const Digit &digit : m_digits)
        out << digit.advance << digit.outline;
    return out.status() == QDataStream::Ok;
}

bool CountDigits::load(QIODevice *from)
{
    QDataStream in(from);
    in.setVersion(streamVersion);
    quint32 tag = 0;
    // Reading into a copy means *this is replaced only after the tag, the stream status and a
    // positive size have all been checked.
    CountDigits read;
    in >> tag >> read.m_size >> read.m_ascent >> read.m_descent;
    for (Digit &digit : read.m_digits)
        in >> digit.advance >> digit.outline;
    if (tag != formatTag || in.status() != QDataStream::Ok || read.m_size <= 0)
        return false;
    *this = read;
    return true;
}

qreal CountDigits::cellWidth(qreal pixelSize) const
{
    if (m_size <= 0)
        return 0;
    const auto widest = std::max_element(m_digits.cbegin(), m_digits.cend(),
                                         [](const Digit &a, const Digit &b) { return a.advance < b.advance; });
    // Example: m_size 1000, widest advance 600, pixelSize 12 gives a cell 7.2 wide.
    return widest->advance * pixelSize / m_size;
}

void CountDigits::draw(QPainter &painter, int digit, const QRectF &cell, qreal pixelSize) const
{
    if (m_size <= 0 || digit < 0 || digit > 9)
        return;
    const Digit &glyph = m_digits[digit];
    // Example: m_size 1000 at pixelSize 12 gives a scale of 0.012; an ascent of 900 and a descent
    // of 300 make a 14.4-pixel line box, so in a 20-high cell the baseline falls at top + 2.8 +
    // 10.8 = top + 13.6.
    const qreal scale = pixelSize / m_size;
    // The line box (ascent over descent) centred in the cell, the advance
    // centred across it.
    const qreal baseline = cell.top() + (cell.height() - (m_ascent + m_descent) * scale) / 2 + m_ascent * scale;
    const qreal left = cell.left() + (cell.width() - glyph.advance * scale) / 2;
    painter.save();
    painter.translate(left, baseline);
    painter.scale(scale, scale);
    // With no pen, only the painter's brush fills the outline, so the glyph is not thickened by a
    // stroke.
    painter.setPen(Qt::NoPen);
    painter.drawPath(glyph.outline);
    painter.restore();
}
