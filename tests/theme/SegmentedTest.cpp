/*
 * Checks the Segmented control: a row of HandButton segments built from options of key, label and
 * optional icon, where the selection is a key and the selected index follows it. Clicks and arrow
 * keys change the selection and emit selectionChanged; focus works like a radio group, with only
 * the chosen segment a Tab stop and clicks not taking focus. The large variant changes only sizes.
 */
#include "HandButton.h"
#include "Segmented.h"
#include "Theme.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

QList<Segmented::Option> views()
{
    // Three options; the last has no icon, so segments with and without an icon are both covered.
    return {{QStringLiteral("date"), QStringLiteral("By date"), QStringLiteral("calendar")},
            {QStringLiteral("tag"), QStringLiteral("By tag"), QStringLiteral("number")},
            {QStringLiteral("done"), QStringLiteral("Completed"), std::nullopt}};
}

TEST(Segmented, PressingASegmentSelectsItsKey)
{
    Segmented control(views());
    // The selection is set by key before showing; index 1 is the segment whose key is "tag".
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
    // One signal for the first click and one for the repeat on the same segment.
    EXPECT_EQ(changes.count(), 2);
    EXPECT_EQ(control.selectedIndex(), 2);
}

TEST(Segmented, SegmentsAreCheckedAsSelectedAndTheArrowKeysMoveTheChoice)
{
    QWidget window;
    auto *control = new Segmented(views(), false, &window);
    control->setSelection(QStringLiteral("tag"));
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    auto checked = [&] {
        QList<bool> states;
        for (int i = 0; i < 3; ++i)
            states.append(control->segment(i)->isChecked());
        return states;
    };
    // Checked state follows the selection, and each segment shows its option's label.
    EXPECT_EQ(checked(), (QList<bool>{false, true, false}));
    EXPECT_EQ(control->segment(0)->text(), control->options()[0].label);
    // Only the chosen segment is a Tab stop, as in a group of radio buttons.
    EXPECT_FALSE(control->segment(0)->focusPolicy() & Qt::TabFocus);
    EXPECT_TRUE(control->segment(1)->focusPolicy() & Qt::TabFocus);
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(control->segment(i)->focusPolicy() & Qt::ClickFocus) << "a click leaves the focus where it was";

    // Focus starts on the selected segment by keyboard, so the arrow keys go to it.
    control->segment(1)->setFocus(Qt::TabFocusReason);
    struct Step
    {
        Qt::Key key;
        int focused;
        const char *selection;
    };
    // Up and Down go across the row: they leave the choice alone.
    for (const Step &step : {Step{Qt::Key_Right, 2, "done"}, Step{Qt::Key_Down, 2, "done"}, Step{Qt::Key_Left, 1, "tag"},
                             Step{Qt::Key_Up, 1, "tag"}, Step{Qt::Key_Left, 0, "date"}, Step{Qt::Key_Left, 0, "date"}}) {
        // At each step Right and Left move both the focus and the choice and the newly focused
        // segment becomes the Tab stop; Left on the first segment stays there.
        QTest::keyClick(QApplication::focusWidget(), step.key);
        EXPECT_EQ(QApplication::focusWidget(), control->segment(step.focused));
        EXPECT_EQ(control->selection().toString(), step.selection);
        EXPECT_TRUE(control->segment(step.focused)->isChecked());
        EXPECT_TRUE(control->segment(step.focused)->focusPolicy() & Qt::TabFocus);
    }
    // A selection that matches no segment leaves every one unchecked.
    control->setSelection(QStringLiteral("search"));
    EXPECT_EQ(checked(), (QList<bool>{false, false, false}));
}

TEST(Segmented, AnUnknownSelectionHighlightsNothing)
{
    Segmented control(views());
    control.setSelection(QStringLiteral("search"));
    // A key with no segment gives index -1; setting a known key afterwards selects it.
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
    // With one option the control is its segment plus 6 in each direction, so the track is kept
    // around a lone segment.
    EXPECT_EQ(single.sizeHint(), single.segment(0)->sizeHint() + QSize(6, 6));
}

} // namespace
