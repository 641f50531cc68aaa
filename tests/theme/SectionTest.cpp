#include "PictureChecks.h"
#include "Card.h"
#include "SectionCard.h"
#include "SectionStyle.h"
#include "SectionTab.h"
#include "SystemColor.h"
#include "Theme.h"

#include <QImage>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

TEST(SectionTab, WithoutToggleIsAHeaderThatCannotBePressed)
{
    SectionTab tab(SectionStyle::search(), QStringLiteral("Results"), 0, false, {});
    tab.resize(tab.sizeHint());
    tab.show();
    EXPECT_FALSE(tab.isEnabled());
    EXPECT_EQ(tab.cursor().shape(), Qt::ArrowCursor);
    SectionTab toggling(SectionStyle::search(), QStringLiteral("Results"), 0, false, [] {});
    // The chevron only shows on a tab that can collapse.
    EXPECT_GT(toggling.sizeHint().width(), tab.sizeHint().width());
}

TEST(SectionTab, ACountRollsInFromBelowUpOrDown)
{
    // Halfway through the roll the new number fills the lower half and the
    // old one the upper half, for a rise and a fall alike.
    auto halfway = [](int from, int to) {
        SectionTab tab(SectionStyle::search(), QStringLiteral("Results"), from, false, {});
        tab.resize(tab.sizeHint());
        tab.setCount(to);
        tab.setCountRoll(0.5);
        return tab.grab().toImage();
    };
    const QImage rise = halfway(3, 4), fall = halfway(5, 4);
    ASSERT_EQ(rise.size(), fall.size());
    const int middle = rise.height() / 2;
    const QRect lower(0, middle, rise.width(), rise.height() - middle), upper(0, 0, rise.width(), middle);
    EXPECT_EQ(rise.copy(lower), fall.copy(lower)) << "the new 4 comes in from below both times";
    EXPECT_NE(rise.copy(upper), fall.copy(upper)) << "the old 3 and 5 leave at the top";
}

TEST(SectionTab, ToggleRunsOncePerPressAndTheChevronFollowsCollapsed)
{
    int toggles = 0;
    SectionTab tab(SectionStyle::completed(), QStringLiteral("Mon 9"), 3, false, [&] { ++toggles; });
    tab.resize(tab.sizeHint());
    tab.show();
    EXPECT_EQ(tab.cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseClick(&tab, Qt::LeftButton);
    EXPECT_EQ(toggles, 1);
    EXPECT_EQ(tab.chevronAngle(), 0);
    tab.setCollapsed(true);
    EXPECT_EQ(tab.chevronAngle(), -90); // Reduce Motion is on: at once
    tab.setCount(4);
    EXPECT_EQ(tab.count(), 4);
    EXPECT_EQ(tab.countRoll(), 1);
}

TEST(SectionStyle, SharedStylesAndLabelTint)
{
    EXPECT_EQ(SectionStyle::completed().icon, "party.popper");
    EXPECT_EQ(SectionStyle::completed().hue, SystemColor::green());
    EXPECT_EQ(SectionStyle::search().icon, "magnifyingglass");
    EXPECT_EQ(SectionStyle::search().hue, SystemColor::gray());
    SectionTab plain(SectionStyle::search(), QStringLiteral("x"), 0, false, {});
    EXPECT_EQ(plain.labelColor(), Theme::ink());
    SectionTab red(SectionStyle{QStringLiteral("alarm"), SystemColor::red(), SystemColor::red()}, QStringLiteral("Overdue"),
                   2, false, {});
    // The label in a shade of its tint that reads on the tab's own pink.
    EXPECT_NEAR(red.labelColor().hsvHue(), SystemColor::red().hsvHue(), 2);
    EXPECT_GE(PictureChecks::contrast(red.labelColor(), QColor(255, 216, 214)), 4.5);
}

TEST(SectionCard, SpansTheWidthOfferedAndCardInsetsByPadding)
{
    QWidget host;
    auto *column = new QVBoxLayout(&host);
    auto *section = new SectionCard;
    section->addRow(new QLabel(QStringLiteral("x")));
    column->addWidget(section);
    host.resize(300, 100);
    host.show();
    EXPECT_EQ(section->width(), 300 - column->contentsMargins().left() - column->contentsMargins().right());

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
