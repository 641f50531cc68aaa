// Ctrl+Alt+Space on a private X server shows the quick-add panel and a second
// press hides it, also with Num Lock on.
#include "../platform/XvfbSession.h"

#include <gtest/gtest.h>

TEST(QuickAddOnX11, TheHotKeyTogglesThePanel)
{
    XvfbSession server;
    const QString failure = server.start();
    ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
    LineProcess probe;
    ASSERT_EQ(probe.start(QStringLiteral(QUICKADD_PROBE), server.environment()).toStdString(), "");
    ASSERT_EQ(probe.nextLine(), "ready 1");

    auto press = [&](const char *keys) {
        const QString failure = server.xdotool({QStringLiteral("key"), QString::fromLatin1(keys)});
        ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
    };
    for (const char *state : {"plain", "Num Lock on"}) {
        SCOPED_TRACE(state);
        press("ctrl+alt+space");
        EXPECT_EQ(probe.nextLine(), "shown");
        press("ctrl+alt+space");
        EXPECT_EQ(probe.nextLine(), "hidden");
        press("Num_Lock");
    }
    press("ctrl+alt+space");
    EXPECT_EQ(probe.nextLine(), "shown");
    EXPECT_TRUE(probe.pendingLines().isEmpty());
}
