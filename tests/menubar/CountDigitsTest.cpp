// The tray count's digit outlines: packed from the app's bold face, and drawn
// where the font system would draw the same digit.
#include "CountDigits.h"
#include "Theme.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRawFont>

#include <gtest/gtest.h>

namespace {

// Opening with a plain EXPECT lets a missing resource fall through to an invalid QRawFont built
// from empty data, which callers catch with isValid(). No hinting keeps the outlines at the face's
// exact shapes.
QRawFont boldFace(qreal pixelSize)
{
    QFile file(QStringLiteral(":/theme/fonts/inter-latin-700-normal.woff"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << "the theme packs the bold face";
    return QRawFont(file.readAll(), pixelSize, QFont::PreferNoHinting);
}

// The box of the pixels drawn darker than the white background.
QRect inkBox(const std::function<void(QPainter &)> &draw)
{
    QImage image(80, 80, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        // The painter lives in its own scope so that it ends, and its drawing is finished, before
        // the pixels are scanned.
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::black);
        p.setBrush(Qt::black);
        draw(p);
    }
    QRect box;
    // Every pixel with a grey below 128 widens the box; if nothing is drawn dark, the result stays
    // an empty QRect.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128)
                box |= QRect(x, y, 1, 1);
    return box;
}

TEST(CountDigits, ThePackedOutlinesAreTheBoldFacesDigits)
{
    const QRawFont face = boldFace(1000);
    ASSERT_TRUE(face.isValid());
    const CountDigits fromFace = CountDigits::fromFont(face);
    // A positive cell width at pixel size 10 shows the outlines came out of the face with some
    // extent.
    ASSERT_GT(fromFace.cellWidth(10), 0);
    EXPECT_TRUE(CountDigits::packed() == fromFace) << "the build packed another face, or the packing lost something";

    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    ASSERT_TRUE(fromFace.save(&buffer));
    // Writing leaves the buffer's position at its end, so it is rewound before load() reads back
    // what save() wrote.
    buffer.seek(0);
    CountDigits read;
    ASSERT_TRUE(read.load(&buffer));
    EXPECT_TRUE(read == fromFace);
}

TEST(CountDigits, DataNotInThePackedFormLoadsNothing)
{
    QByteArray packed;
    {
        QBuffer out(&packed);
        out.open(QIODevice::WriteOnly);
        ASSERT_TRUE(CountDigits::packed().save(&out));
    }
    const struct
    {
        const char *name;
        QByteArray data;
    } cases[] = {
        {"empty", {}},
        {"cut short", packed.left(packed.size() / 2)},
        {"another tag", QByteArray("XXXX") + packed.mid(4)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The data is copied because QBuffer needs a non-const byte array to open.
        QByteArray data = c.data;
        QBuffer in(&data);
        in.open(QIODevice::ReadOnly);
        // Each case starts from the packed outlines, so a load that fails is seen to leave them
        // unchanged.
        CountDigits digits = CountDigits::packed();
        EXPECT_FALSE(digits.load(&in));
        EXPECT_TRUE(digits == CountDigits::packed()) << "a failed load keeps what was there";
    }
}

TEST(CountDigits, EachDigitLandsWhereDrawTextPutsIt)
{
    ASSERT_TRUE(Theme::registerFonts());
    const int pixelSize = 40;
    const QFont font = Theme::interFont(pixelSize, QFont::Bold);
    const CountDigits &digits = CountDigits::packed();
    // The cell width should equal the widest digit's advance in the same font, within half a
    // pixel.
    EXPECT_NEAR(digits.cellWidth(pixelSize), [&] {
        qreal widest = 0;
        for (char d = '0'; d <= '9'; ++d)
            widest = std::max(widest, QFontMetricsF(font).horizontalAdvance(QLatin1Char(d)));
        return widest;
    }(), 0.5);
    // The cell sits inside the 80x80 image with room around it, so both drawings fit whole.
    const QRectF cell(10, 12, 50, 54);
    for (int d = 0; d < 10; ++d) {
        SCOPED_TRACE(d);
        const QRect text = inkBox([&](QPainter &p) {
            p.setFont(font);
            p.drawText(cell, Qt::AlignCenter, QString::number(d));
        });
        const QRect outline = inkBox([&](QPainter &p) { digits.draw(p, d, cell, pixelSize); });
        // Without ink in the text, its box edges would be meaningless to compare.
        ASSERT_FALSE(text.isEmpty());
        // Hinting moves the text's edges by up to a pixel.
        EXPECT_LE(std::abs(outline.left() - text.left()), 1);
        EXPECT_LE(std::abs(outline.right() - text.right()), 1);
        EXPECT_LE(std::abs(outline.top() - text.top()), 1);
        EXPECT_LE(std::abs(outline.bottom() - text.bottom()), 1);
    }
}

} // namespace
