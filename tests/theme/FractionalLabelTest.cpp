/*
 * Checks that FractionalLabel draws text at a fractional point size and wraps like a label. The
 * drawing test finds the rightmost dark column of a grab on white for plain QLabels at 12 and 13
 * and for the fractional label at 12, 12.5 and 13, so the text's width is the measure of its size.
 */
#include "FractionalLabel.h"
#include "Theme.h"

#include <QImage>
#include <QLabel>

#include <gtest/gtest.h>

namespace {

const QString sample = QStringLiteral("Use email and password instead");

// The rightmost column with ink in a grab on white.
int inkRight(QWidget &widget)
{
    // The extra 20 pixels of width keep the text off the edge, so the last column with ink is not
    // clipped.
    widget.resize(widget.sizeHint() + QSize(20, 0));
    const QImage image = widget.grab().toImage();
    int right = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 160)
                right = std::max(right, x);
    return right;
}

QPalette onWhite()
{
    QPalette palette;
    palette.setColor(QPalette::Window, Qt::white);
    return palette;
}

TEST(FractionalLabel, AHalfPixelSizeDrawsBetweenTheWholeSizes)
{
    // What a plain QLabel draws at the whole sizes, and the fractional
    // label at those and between them.
    int wholeInk[2] = {};
    const int whole[2] = {12, 13};
    for (int i = 0; i < 2; ++i) {
        QLabel label(sample);
        label.setFont(Theme::interFont(whole[i]));
        label.setPalette(onWhite());
        label.setAutoFillBackground(true);
        wholeInk[i] = inkRight(label);
    }
    const struct
    {
        qreal size;
        int atLeast, atMost;
    } cases[] = {
        {12, wholeInk[0] - 1, wholeInk[0] + 1},
        {12.5, wholeInk[0] + 2, wholeInk[1] - 2},
        {13, wholeInk[1] - 1, wholeInk[1] + 1},
    };
    for (const auto &c : cases) {
        FractionalLabel label(sample, Theme::interFont(12), c.size);
        label.setColor(Qt::black);
        label.setPalette(onWhite());
        label.setAutoFillBackground(true);
        const int ink = inkRight(label);
        EXPECT_GE(ink, c.atLeast) << c.size;
        EXPECT_LE(ink, c.atMost) << c.size;
    }
}

TEST(FractionalLabel, WrapsToTheWidthItIsGiven)
{
    FractionalLabel label(sample, Theme::interFont(12), 12.5);
    const int oneLine = label.sizeHint().height();
    EXPECT_FALSE(label.hasHeightForWidth());
    label.setWordWrap(true);
    ASSERT_TRUE(label.hasHeightForWidth());
    EXPECT_EQ(label.heightForWidth(label.sizeHint().width()), oneLine);
    // At half the one-line width the text needs at least two lines; the 1 allows for rounding.
    EXPECT_GE(label.heightForWidth(label.sizeHint().width() / 2), 2 * oneLine - 1);
    EXPECT_LT(label.minimumSizeHint().width(), label.sizeHint().width() / 2) << "one word per line at the least";
}

} // namespace
