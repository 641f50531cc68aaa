#include "PictureChecks.h"
#include "Card.h"
#include "SectionStyle.h"
#include "SectionTab.h"
#include "SystemColor.h"
#include "Theme.h"

#include <QImage>
#include <QLabel>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

// A tab as the painted lists draw it, on the list's background.
QImage paintedTab(const SectionStyle &style, const QString &label, int count, int previousCount = 0,
                  qreal countRoll = 1)
{
    const QSize size = SectionTab::tabSize(label, count, false);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Theme::background());
    QPainter p(&image);
    SectionTab::paint(p, QRectF(QPointF(0, 0), size), style, label, count, previousCount, countRoll, 0, false);
    return image;
}

TEST(SectionTab, ACountRollsInFromBelowUpOrDown)
{
    // Halfway through the roll the new number fills the lower half and the
    // old one the upper half, for a rise and a fall alike.
    const QImage rise = paintedTab(SectionStyle::search(), QStringLiteral("Results"), 4, 3, 0.5);
    const QImage fall = paintedTab(SectionStyle::search(), QStringLiteral("Results"), 4, 5, 0.5);
    ASSERT_EQ(rise.size(), fall.size());
    const int middle = rise.height() / 2;
    const QRect lower(0, middle, rise.width(), rise.height() - middle), upper(0, 0, rise.width(), middle);
    EXPECT_EQ(rise.copy(lower), fall.copy(lower)) << "the new 4 comes in from below both times";
    EXPECT_NE(rise.copy(upper), fall.copy(upper)) << "the old 3 and 5 leave at the top";
    EXPECT_EQ(paintedTab(SectionStyle::search(), QStringLiteral("Results"), 4, 3, 1),
              paintedTab(SectionStyle::search(), QStringLiteral("Results"), 4, 5, 1))
        << "rolled in, the old number is gone";
}

// The colour the tab's label is drawn in: the pixel that stands out most
// where the label is. The label starts where a tab with an empty label first
// differs, and is as wide as the tab grows with it.
QColor labelInk(const SectionStyle &style, const QString &label)
{
    const QImage with = paintedTab(style, label, 2), without = paintedTab(style, QString(), 2);
    int start = 0;
    const auto sameColumn = [&](int x) {
        for (int y = 0; y < without.height(); ++y)
            if (with.pixel(x, y) != without.pixel(x, y))
                return false;
        return true;
    };
    while (start < without.width() && sameColumn(start))
        ++start;
    const int width = with.width() - without.width();
    const QRect where(start, 4, width, with.height() - 8);
    return PictureChecks::inkIn(with, where, PictureChecks::dominantColor(with, where));
}

TEST(SectionStyle, SharedStylesAndLabelTint)
{
    EXPECT_EQ(SectionStyle::completed().icon, "party.popper");
    EXPECT_EQ(SectionStyle::completed().hue, SystemColor::green());
    EXPECT_EQ(SectionStyle::search().icon, "magnifyingglass");
    EXPECT_EQ(SectionStyle::search().hue, SystemColor::gray());
    EXPECT_EQ(labelInk(SectionStyle::search(), QStringLiteral("Results")).rgb(), Theme::ink().rgb());
    const SectionStyle red{QStringLiteral("alarm"), SystemColor::red(), SystemColor::red()};
    const QColor ink = labelInk(red, QStringLiteral("Overdue"));
    // The label in a shade of its tint that reads on the tab's own pink.
    EXPECT_NEAR(ink.hsvHue(), SystemColor::red().hsvHue(), 2) << ink.name().toStdString();
    EXPECT_GE(PictureChecks::contrast(ink, QColor(255, 216, 214)), 4.5);
}

TEST(Card, InsetsItsContentByItsPadding)
{
    Card card(12);
    auto *content = new QLabel(QStringLiteral("content"));
    card.setContent(content);
    card.resize(card.sizeHint());
    card.show();
    EXPECT_EQ(content->geometry().topLeft(), QPoint(12, 12));
    Card flush(0);
    auto *inner = new QLabel(QStringLiteral("inner"));
    flush.setContent(inner);
    flush.show();
    EXPECT_EQ(inner->geometry().topLeft(), QPoint(0, 0));
}

} // namespace
