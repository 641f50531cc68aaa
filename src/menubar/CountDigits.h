#pragma once

#include <QPainterPath>

#include <array>

class QIODevice;
class QPainter;
class QRawFont;

// The tray count's digits as outlines of the app's bold text face, taken from
// the font file when the program is built. The tray icon's first picture is
// drawn with them, before the font files are read: the font system's first
// use (the system's font configuration, the face lookup) would otherwise hold
// the icon back by several milliseconds.
class CountDigits
{
public:
    // The outlines packed into the program.
    static const CountDigits &packed();
    // The outlines of a face's digits '0' to '9', used by the build; empty
    // (no cell width) when the face lacks one of them.
    static CountDigits fromFont(const QRawFont &font);

    bool save(QIODevice *to) const;
    // False, with nothing read, when the data is not in the packed form.
    bool load(QIODevice *from);

    // The widest digit's advance at a pixel size, so every digit gets a cell
    // of the same width.
    qreal cellWidth(qreal pixelSize) const;
    // Fills `digit` with the painter's brush, centred in `cell` the way
    // QPainter::drawText centres a digit with Qt::AlignCenter.
    void draw(QPainter &painter, int digit, const QRectF &cell, qreal pixelSize) const;

    bool operator==(const CountDigits &) const = default;

private:
    struct Digit
    {
        qreal advance = 0;
        QPainterPath outline; // baseline at y = 0, y downwards

        bool operator==(const Digit &) const = default;
    };

    // What the outlines are measured in: the face at this pixel size.
    qreal m_size = 0;
    qreal m_ascent = 0;
    qreal m_descent = 0;
    std::array<Digit, 10> m_digits;
};
