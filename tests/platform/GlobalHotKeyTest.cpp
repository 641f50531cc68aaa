#include "GlobalHotKey.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

// Without an X11 session (here the offscreen platform) the hot key holds
// nothing and the program carries on.
TEST(GlobalHotKey, DoesNothingWithoutX11)
{
    ASSERT_NE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    GlobalHotKey hotKey(GlobalHotKey::spaceKeysym, GlobalHotKey::quickAddModifiers);
    EXPECT_FALSE(hotKey.isRegistered());
}
