/*
 * Checks HandButton through Qt's widget API and QTest's synthetic mouse events: its focus policy,
 * its cursor as the enabled state flips, and its content opacity and clicked signal around a press
 * and release.
 */
#include "HandButton.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

TEST(HandButton, TakesNoFocusAndShowsTheHandOnlyWhileEnabled)
{
    HandButton button;
    button.resize(40, 20);
    EXPECT_EQ(button.focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(button.cursor().shape(), Qt::PointingHandCursor);
    button.setEnabled(false);
    EXPECT_EQ(button.cursor().shape(), Qt::ArrowCursor);
    button.setEnabled(true);
    EXPECT_EQ(button.cursor().shape(), Qt::PointingHandCursor);
}

TEST(HandButton, DimsWhilePressedAndClicksAnywhereInside)
{
    HandButton button;
    button.resize(40, 20);
    button.show();
    QSignalSpy clicks(&button, &QAbstractButton::clicked);
    EXPECT_EQ(button.contentOpacity(), 1.0);
    // A press inside dims the content to 0.7; the release restores 1.0 and emits exactly one
    // click.
    QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(1, 1));
    EXPECT_EQ(button.contentOpacity(), 0.7);
    QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(1, 1));
    EXPECT_EQ(button.contentOpacity(), 1.0);
    EXPECT_EQ(clicks.count(), 1);
    // A disabled button ignores presses and is not dimmed.
    button.setEnabled(false);
    QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(button.contentOpacity(), 1.0);
    QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(clicks.count(), 1);
}

} // namespace
