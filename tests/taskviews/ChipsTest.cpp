/*
 * Checks what the chip widgets show and how they react. Covered: the tag chip's text and its
 * remove button, the due chip's labels and its colours when overdue, and how the meta bit sizes
 * itself with a long value.
 */
#include "PictureChecks.h"
#include "DueChip.h"
#include "HandButton.h"
#include "MetaBit.h"
#include "SystemColor.h"
#include "TagChip.h"
#include "Theme.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

TEST(TagChip, ShowsHashAndTagAndARemoveButtonOnlyWithAnAction)
{
    TagChip plain(QStringLiteral("eng"));
    EXPECT_EQ(plain.text(), "#eng");
    EXPECT_EQ(plain.removeButton(), nullptr);

    int removed = 0;
    // The markup is kept as written in the text, with "#" in front.
    TagChip removable(QStringLiteral("<b>ops</b>"), [&] { ++removed; });
    EXPECT_EQ(removable.text(), "#<b>ops</b>");
    // The chip is sized and shown first, so the remove button has a place on screen to receive the
    // click.
    removable.resize(removable.sizeHint());
    removable.show();
    ASSERT_NE(removable.removeButton(), nullptr);
    // With the remove button, the chip asks for more width than the plain chip.
    EXPECT_GT(removable.sizeHint().width(), plain.sizeHint().width());
    QTest::mouseClick(removable.removeButton(), Qt::LeftButton);
    EXPECT_EQ(removed, 1);
}

TEST(DueChip, LabelsTheDayAndTurnsRedWhenOverdue)
{
    const DueChip today(QStringLiteral("2026-03-10"), false);
    EXPECT_EQ(today.label(), "Today");
    EXPECT_EQ(today.textColor(), Theme::muted());
    EXPECT_EQ(today.outlineColor(), Theme::border());
    EXPECT_EQ(DueChip(QStringLiteral("2026-03-11"), false).label(), "Tomorrow");
    // A due value that is not a parseable day is shown as written.
    EXPECT_EQ(DueChip(QStringLiteral("someday"), false).label(), "someday");

    const DueChip late(QStringLiteral("2026-03-09"), true);
    // Its words in a shade of the red that reads on the list; the outline keeps the red.
    EXPECT_NEAR(late.textColor().hsvHue(), SystemColor::red().hsvHue(), 2);
    EXPECT_GE(PictureChecks::contrast(late.textColor(), Theme::background()), 4.5);
    EXPECT_EQ(late.outlineColor().rgb(), SystemColor::red().rgb());
    // The outline is the red at 40% opacity.
    EXPECT_NEAR(late.outlineColor().alphaF(), 0.4, 0.01);
}

TEST(MetaBit, KeepsLongTextToOneLine)
{
    MetaBit bit(QStringLiteral("target"), QStringLiteral("A very long key result label that goes on"), Theme::muted());
    const int ideal = bit.sizeHint().width();
    // The bit asks for exactly one line of the 11-point font from Theme::interFont.
    EXPECT_EQ(bit.sizeHint().height(), QFontMetrics(Theme::interFont(11)).height());
    // At half its ideal width, the height stays one line, so the text does not wrap onto a second
    // line.
    bit.resize(ideal / 2, bit.sizeHint().height());
    EXPECT_EQ(bit.height(), bit.sizeHint().height());
    // The minimum width is below the ideal width, so a layout may narrow the bit.
    EXPECT_LT(bit.minimumSizeHint().width(), ideal);
}

} // namespace
