#include "HandButton.h"
#include "Segmented.h"
#include "Theme.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

QList<Segmented::Option> views()
{
    return {{QStringLiteral("date"), QStringLiteral("By date"), QStringLiteral("calendar")},
            {QStringLiteral("tag"), QStringLiteral("By tag"), QStringLiteral("number")},
            {QStringLiteral("done"), QStringLiteral("Completed"), std::nullopt}};
}

TEST(Segmented, PressingASegmentSelectsItsKey)
{
    Segmented control(views());
    control.setSelection(QStringLiteral("tag"));
    control.resize(control.sizeHint());
    control.show();
    EXPECT_EQ(control.selectedIndex(), 1);
    QSignalSpy changes(&control, &Segmented::selectionChanged);
    QTest::mouseClick(control.segment(2), Qt::LeftButton);
    EXPECT_EQ(control.selection().toString(), "done");
    EXPECT_EQ(control.selectedIndex(), 2);
    // The selected segment writes its key again; nothing else changes.
    QTest::mouseClick(control.segment(2), Qt::LeftButton);
    EXPECT_EQ(changes.count(), 2);
    EXPECT_EQ(control.selectedIndex(), 2);
    EXPECT_EQ(control.segment(0)->focusPolicy(), Qt::NoFocus);
}

TEST(Segmented, AnUnknownSelectionHighlightsNothing)
{
    Segmented control(views());
    control.setSelection(QStringLiteral("search"));
    EXPECT_EQ(control.selectedIndex(), -1);
    control.setSelection(QStringLiteral("date")); // moved from elsewhere
    EXPECT_EQ(control.selectedIndex(), 0);
}

TEST(Segmented, LargeDiffersOnlyInItsMetricsAndOneOptionKeepsTheTrack)
{
    Segmented normal(views(), false), large(views(), true);
    for (int i = 0; i < 3; ++i) {
        const QSize n = normal.segment(i)->sizeHint(), l = large.segment(i)->sizeHint();
        EXPECT_GT(l.width(), n.width());
        // Padding above and below: 4 normal, 6 large (plus one pixel of shadow).
        EXPECT_EQ(n.height(), QFontMetrics(Theme::interFont(12, QFont::Medium)).height() + 9);
        EXPECT_EQ(l.height(), QFontMetrics(Theme::interFont(13, QFont::Medium)).height() + 13);
    }
    Segmented single({{1, QStringLiteral("Only"), std::nullopt}});
    single.show();
    EXPECT_EQ(single.sizeHint(), single.segment(0)->sizeHint() + QSize(6, 6));
}

} // namespace
