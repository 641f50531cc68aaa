/*
 * Checks how the task check box looks and behaves. Open, it shows a half-faded muted ring.
 * Hovered, it shows a 70% accent ring. Done, it shows a solid accent ring and fill with the mark
 * at full size. A click runs the action but never changes the done state. With Reduce Motion
 * turned off, turning done pops the box to 1.3 and springs the fill in, while turning open, or
 * building the box already done, does not pop. Tests that turn the override off set it back to
 * true at their end, which the first test's no-pop check relies on.
 */
#include "ReduceMotion.h"
#include "TaskCheck.h"
#include "Theme.h"

#include <QEnterEvent>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Scales the colour's own alpha rather than replacing it: an opaque colour at 0.5 comes out with
// alpha 0.5.
QColor faded(QColor c, double opacity)
{
    c.setAlphaF(float(c.alphaF() * opacity));
    return c;
}

// Sends enter and leave events straight to the widget, so hover changes without moving the real
// pointer; the enter event gives 5,5 as its local, scene and global point.
void hover(QWidget &w, bool on)
{
    if (on) {
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QApplication::sendEvent(&w, &enter);
    } else {
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&w, &leave);
    }
}

TEST(TaskCheck, OpenRingHoverAndDoneLooks)
{
    TaskCheck box;
    box.setDone(false);
    box.show();
    EXPECT_EQ(box.outlineColor(), faded(Theme::muted(), 0.5));
    EXPECT_EQ(box.fillColor().alpha(), 0);
    EXPECT_EQ(box.markOpacity(), 0);
    EXPECT_DOUBLE_EQ(box.markScale(), 0.4);
    hover(box, true);
    EXPECT_TRUE(box.hovering());
    EXPECT_EQ(box.outlineColor(), faded(Theme::accent(), 0.7));
    hover(box, false);
    EXPECT_EQ(box.outlineColor(), faded(Theme::muted(), 0.5));

    box.setDone(true);
    EXPECT_EQ(box.outlineColor(), Theme::accent());
    EXPECT_EQ(box.fillColor(), Theme::accent());
    EXPECT_EQ(box.markOpacity(), 1);
    EXPECT_DOUBLE_EQ(box.markScale(), 1);
    EXPECT_EQ(box.popScale(), 1); // Reduce Motion: no pop
}

TEST(TaskCheck, AClickRunsTheActionOnceAndLeavesTheBoxAsItIs)
{
    int clicks = 0;
    TaskCheck box;
    box.setDone(false);
    box.setAction([&] { ++clicks; });
    box.resize(box.sizeHint());
    box.show();
    QTest::mouseClick(&box, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
    // The click leaves done false and the mark hidden: in these tests only setDone changes the
    // box's state.
    EXPECT_FALSE(box.done());
    EXPECT_EQ(box.markOpacity(), 0);
    EXPECT_EQ(box.focusPolicy(), Qt::NoFocus);
}

TEST(TaskCheck, TurningDonePopsAndTurningOpenDoesNot)
{
    ReduceMotion::setOverride(false);
    TaskCheck box;
    box.setDone(false);
    box.show();
    // The change comes after show, with motion on, so it animates instead of jumping.
    box.setDone(true);
    EXPECT_DOUBLE_EQ(box.popScale(), 1.3);
    EXPECT_LT(box.doneness(), 1); // the fill springs in
    EXPECT_TRUE(QTest::qWaitFor([&] { return box.popScale() == 1.0 && box.doneness() == 1.0; }, 5000));
    box.setDone(false);
    EXPECT_EQ(box.popScale(), 1.0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return box.doneness() == 0.0; }, 5000));
    EXPECT_EQ(box.popScale(), 1.0);
    ReduceMotion::setOverride(true);
}

TEST(TaskCheck, ABoxBuiltDoneDoesNotPop)
{
    ReduceMotion::setOverride(false);
    TaskCheck box;
    box.setDone(true);
    EXPECT_EQ(box.popScale(), 1.0);
    EXPECT_EQ(box.doneness(), 1.0);
    ReduceMotion::setOverride(true);
}

} // namespace
