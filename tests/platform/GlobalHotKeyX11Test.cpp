// The hot key on a private X server, pressed with xdotool: a probe process
// holds the chord and reports what it sees, line by line.
#include "PrivateBus.h"
#include "StandInPortal.h"
#include "XvfbSession.h"

#include <QTest>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

constexpr quint16 ctrlAlt = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1;

class HotKeyOnX11 : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QString failure = server.start();
        ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
        ASSERT_EQ(probe.start(QStringLiteral(HOTKEY_PROBE), server.environment()).toStdString(), "");
        ASSERT_EQ(probe.nextLine(), "ready 1");
    }

    void press(const QStringList &arguments)
    {
        const QString failure = server.xdotool(arguments);
        ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
    }

    // The modifier state the server reports for the pointer: the lock keys show here.
    quint16 serverModifiers()
    {
        xcb_connection_t *connection = xcb_connect(server.display().toLatin1().constData(), nullptr);
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        xcb_query_pointer_reply_t *reply =
            xcb_query_pointer_reply(connection, xcb_query_pointer(connection, root), nullptr);
        const quint16 mask = reply ? reply->mask : 0;
        std::free(reply);
        xcb_disconnect(connection);
        return mask;
    }

    XvfbSession server;
    LineProcess probe;
};

// Grabs Ctrl+Alt+Space from a second client: the X error code, 0 when it succeeds.
int grabFromAnotherClient(const QString &display)
{
    xcb_connection_t *connection = xcb_connect(display.toLatin1().constData(), nullptr);
    if (xcb_connection_has_error(connection))
        return -1;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    xcb_key_symbols_t *symbols = xcb_key_symbols_alloc(connection);
    xcb_keycode_t *codes = xcb_key_symbols_get_keycode(symbols, 0x0020);
    int code = codes ? 0 : -2;
    if (codes) {
        xcb_generic_error_t *error = xcb_request_check(
            connection, xcb_grab_key_checked(connection, 1, root, ctrlAlt, codes[0], XCB_GRAB_MODE_ASYNC,
                                             XCB_GRAB_MODE_ASYNC));
        code = error ? error->error_code : 0;
        std::free(error);
    }
    std::free(codes);
    xcb_key_symbols_free(symbols);
    xcb_disconnect(connection);
    return code;
}

} // namespace

TEST_F(HotKeyOnX11, FiresOncePerPressAlsoWithNumLockAndCapsLockOn)
{
    press({"key", "ctrl+alt+space"});
    EXPECT_EQ(probe.nextLine(), "pressed");
    press({"key", "ctrl+alt+space"});
    EXPECT_EQ(probe.nextLine(), "pressed");

    press({"key", "Num_Lock"});
    ASSERT_TRUE(serverModifiers() & XCB_MOD_MASK_2) << "Num Lock did not turn on";
    press({"key", "ctrl+alt+space"});
    EXPECT_EQ(probe.nextLine(), "pressed");

    press({"key", "Caps_Lock"});
    ASSERT_TRUE(serverModifiers() & XCB_MOD_MASK_LOCK) << "Caps Lock did not turn on";
    press({"key", "ctrl+alt+space"});
    EXPECT_EQ(probe.nextLine(), "pressed");

    press({"key", "Num_Lock"});
    press({"key", "ctrl+alt+space"});
    EXPECT_EQ(probe.nextLine(), "pressed");
    EXPECT_TRUE(probe.pendingLines().isEmpty());
}

// With the probe's own window focused, other chords on Space reach the window
// as ordinary keys, and the chord itself does not.
TEST_F(HotKeyOnX11, OnlyTheExactChordFires)
{
    probe.send("focus");
    ASSERT_EQ(probe.nextLine(), "focused");
    for (const char *chord : {"ctrl+space", "alt+space", "ctrl+alt+shift+space", "super+ctrl+alt+space",
                              "ctrl+alt+a", "space"}) {
        SCOPED_TRACE(chord);
        press({"key", chord});
        EXPECT_TRUE(probe.nextLine().startsWith("key ")) << "the chord fired";
    }
    press({"key", "ctrl+alt+space"});
    EXPECT_EQ(probe.nextLine(), "pressed");
}

// The press goes on to Qt, which takes its time stamp for the window the press
// opens (window managers that prevent focus stealing compare it); it never
// reaches a focused window of ours as a key.
TEST_F(HotKeyOnX11, APressGoesOnToQtButNotToOurFocusedWindow)
{
    const struct
    {
        const char *focus;
        int passed; // presses Qt has seen after this one
    } steps[] = {{"another program", 1}, {"the probe's own window", 2}};
    for (const auto &step : steps) {
        SCOPED_TRACE(step.focus);
        if (step.passed == 2) {
            probe.send("focus");
            ASSERT_EQ(probe.nextLine(), "focused");
        }
        press({"key", "ctrl+alt+space"});
        EXPECT_EQ(probe.nextLine(), "pressed");
        probe.send("passed");
        EXPECT_EQ(probe.nextLine(), "passed " + QByteArray::number(step.passed));
    }
    press({"key", "ctrl+space"}); // events arrive in order: a stray chord key would come first
    EXPECT_EQ(probe.nextLine(), "key Ctrl+Space");
}

TEST_F(HotKeyOnX11, AHeldChordFiresOnce)
{
    probe.send("focus");
    ASSERT_EQ(probe.nextLine(), "focused");
    // Held long enough for the server's key repeat to start.
    press({"keydown", "ctrl+alt+space", "sleep", "1.5", "keyup", "space", "keyup", "ctrl+alt"});
    EXPECT_EQ(probe.nextLine(), "pressed");
    // Events arrive in order: once this key is seen, every repeat has been.
    press({"key", "ctrl+space"});
    EXPECT_EQ(probe.nextLine(), "key Ctrl+Space");
    probe.send("raw");
    const QByteArray raw = probe.nextLine();
    ASSERT_TRUE(raw.startsWith("raw ")) << raw.toStdString();
    EXPECT_GE(raw.mid(4).toInt(), 3) << "the server sent no repeats, so nothing was tested";

    // Letting go of the modifiers before the key still ends the hold.
    press({"keydown", "ctrl+alt+space", "keyup", "ctrl", "keyup", "alt", "keyup", "space"});
    EXPECT_EQ(probe.nextLine(), "pressed");
    press({"key", "ctrl+alt+space"});
    EXPECT_EQ(probe.nextLine(), "pressed");
}

TEST_F(HotKeyOnX11, TheChordIsHeldUntilTheHotKeyIsDestroyed)
{
    constexpr int badAccess = 10;
    EXPECT_EQ(grabFromAnotherClient(server.display()), badAccess);
    LineProcess second;
    ASSERT_EQ(second.start(QStringLiteral(HOTKEY_PROBE), server.environment()).toStdString(), "");
    EXPECT_EQ(second.nextLine(), "ready 0");

    probe.send("focus");
    ASSERT_EQ(probe.nextLine(), "focused");
    probe.send("destroy");
    ASSERT_EQ(probe.nextLine(), "destroyed");
    press({"key", "ctrl+alt+space"});
    EXPECT_TRUE(probe.nextLine().startsWith("key ")) << "the chord still fired";
    EXPECT_EQ(grabFromAnotherClient(server.display()), 0);
}

// On a Wayland session the portal comes first. Here only the session's
// variable says Wayland: the probe speaks X11 to the test's server, as a
// program does through XWayland. With no portal on its bus, the hot key
// falls back to the X11 grab, and it fires: through Qt's own X connection
// when Qt runs on X11, and through one of the hot key's own when Qt has none
// (the offscreen platform stands for Qt's Wayland one, which has no X11
// native interface either). The trigger then says where it is heard.
TEST(HotKeyOnWayland, FallsBackToTheX11GrabWhereNoPortalAnswers)
{
    struct Case
    {
        const char *qtPlatform;
        const char *trigger;
    };
    const Case cases[] = {{"xcb", "Ctrl Alt Space"}, {"offscreen", "Ctrl Alt Space, in X11 windows only"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.qtPlatform);
        XvfbSession server;
        const QString failure = server.start();
        ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
        PrivateBus bus;
        const QString busFailure = bus.start();
        ASSERT_TRUE(busFailure.isEmpty()) << busFailure.toStdString();
        QProcessEnvironment environment = server.environment();
        environment.insert(QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("mirvon-test-no-compositor"));
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QString::fromLatin1(c.qtPlatform));
        LineProcess probe;
        ASSERT_EQ(probe.start(QStringLiteral(HOTKEY_PROBE), environment).toStdString(), "");
        ASSERT_EQ(probe.nextLine(), "ready 1");
        constexpr int badAccess = 10;
        EXPECT_EQ(grabFromAnotherClient(server.display()), badAccess) << "the chord is not grabbed";
        ASSERT_TRUE(server.xdotool({"key", "ctrl+alt+space"}).isEmpty());
        EXPECT_EQ(probe.nextLine(), "pressed");
        probe.send("trigger");
        EXPECT_EQ(probe.nextLine(), QByteArray("trigger ") + c.trigger);
    }
}

// With a portal on its bus, a Wayland session binds the shortcut there and
// leaves the X11 chord alone; the portal's Activated is the press. The
// stand-in portal runs in this process, so the probe's lines are awaited with
// the event loop running.
TEST(HotKeyOnWayland, UsesThePortalWhenOneAnswers)
{
    XvfbSession server;
    const QString failure = server.start();
    ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
    PrivateBus bus;
    const QString busFailure = bus.start();
    ASSERT_TRUE(busFailure.isEmpty()) << busFailure.toStdString();
    StandInPortal::registerTypes();
    QDBusConnection service = QDBusConnection::connectToBus(bus.address(), QStringLiteral("wayland-portal"));
    ASSERT_TRUE(service.isConnected());
    {
        StandInPortal::FakeGlobalShortcuts portal(service);
        ASSERT_TRUE(service.registerObject(StandInPortal::portalPath, &portal,
                                           QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals));
        ASSERT_TRUE(service.registerService(StandInPortal::portalName));

        QProcessEnvironment environment = server.environment();
        environment.insert(QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("mirvon-test-no-compositor"));
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
        LineProcess probe;
        ASSERT_EQ(probe.start(QStringLiteral(HOTKEY_PROBE), environment).toStdString(), "");
        QByteArrayList lines;
        auto awaitLine = [&] {
            return QTest::qWaitFor([&] { lines += probe.pendingLines(); return !lines.isEmpty(); }, 10000)
                ? lines.takeFirst()
                : QByteArray();
        };
        ASSERT_EQ(awaitLine(), "ready 1");
        ASSERT_EQ(portal.boundShortcuts.size(), 1);
        EXPECT_EQ(grabFromAnotherClient(server.display()), 0) << "the chord was grabbed although the portal bound it";
        portal.activate(QStringLiteral("quick-add"), QStringLiteral("token"));
        EXPECT_EQ(awaitLine(), "pressed");
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("wayland-portal"));
}
