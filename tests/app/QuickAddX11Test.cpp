// Ctrl+Alt+Space on a private X server shows the quick-add panel and a second
// press hides it, also with Num Lock on; the panel's corners and its focus,
// without and with a compositor and a window manager.
#include "../platform/XvfbSession.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

namespace {

// A client of the test's own on the server: it stands in for other programs.
class OtherClient
{
public:
    explicit OtherClient(const QString &display)
        : m_connection(xcb_connect(display.toLatin1().constData(), nullptr))
    {
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        m_root = screen->root;
        m_window = xcb_generate_id(m_connection);
        const quint32 events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, m_root, 100, 100, 300, 200, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_EVENT_MASK, &events);
        xcb_flush(m_connection);
    }
    ~OtherClient() { xcb_disconnect(m_connection); }

    bool ok() const { return !xcb_connection_has_error(m_connection); }
    xcb_window_t window() const { return m_window; }

    // Owns the selection a compositing manager holds for screen 0.
    void actAsCompositor()
    {
        xcb_set_selection_owner(m_connection, m_window, atom("_NET_WM_CM_S0"), XCB_CURRENT_TIME);
        xcb_flush(m_connection);
    }
    void map()
    {
        xcb_map_window(m_connection, m_window);
        xcb_flush(m_connection);
    }
    // The server's time now: the stamp of a property change of our own.
    quint32 serverTime()
    {
        const quint8 value = 0;
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, m_window, atom("MIRVON_TEST_CLOCK"), XCB_ATOM_CARDINAL,
                            8, 1, &value);
        xcb_flush(m_connection);
        while (xcb_generic_event_t *event = xcb_wait_for_event(m_connection)) {
            const bool property = (event->response_type & ~0x80) == XCB_PROPERTY_NOTIFY;
            const quint32 time = property ? reinterpret_cast<xcb_property_notify_event_t *>(event)->time : 0;
            std::free(event);
            if (property)
                return time;
        }
        return 0;
    }
    // A member's action in this program just now, as its _NET_WM_USER_TIME says.
    void markUserTime(quint32 time)
    {
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, m_window, atom("_NET_WM_USER_TIME"), XCB_ATOM_CARDINAL,
                            32, 1, &time);
        xcb_flush(m_connection);
    }
    std::optional<quint32> cardinal(xcb_window_t window, const char *name)
    {
        xcb_get_property_reply_t *reply = xcb_get_property_reply(
            m_connection, xcb_get_property(m_connection, 0, window, atom(name), XCB_ATOM_ANY, 0, 1), nullptr);
        std::optional<quint32> value;
        if (reply && xcb_get_property_value_length(reply) == 4)
            value = *static_cast<quint32 *>(xcb_get_property_value(reply));
        std::free(reply);
        return value;
    }
    std::optional<quint32> activeWindow() { return cardinal(m_root, "_NET_ACTIVE_WINDOW"); }
    // Set by a window manager once it runs.
    bool hasWindowManager() { return cardinal(m_root, "_NET_SUPPORTING_WM_CHECK").has_value(); }
    // A window's user time, kept on its user-time window when it has one.
    std::optional<quint32> userTime(xcb_window_t window)
    {
        const auto holder = cardinal(window, "_NET_WM_USER_TIME_WINDOW");
        return cardinal(holder.value_or(window), "_NET_WM_USER_TIME");
    }

private:
    xcb_atom_t atom(const char *name)
    {
        xcb_intern_atom_reply_t *reply =
            xcb_intern_atom_reply(m_connection, xcb_intern_atom(m_connection, 0, quint16(strlen(name)), name), nullptr);
        const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return atom;
    }

    xcb_connection_t *m_connection;
    xcb_window_t m_root = 0;
    xcb_window_t m_window = 0;
};

bool waitUntil(const std::function<bool()> &condition, int timeoutMs = 10000)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(20);
    }
    return true;
}

class QuickAddOnX11 : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QString failure = server.start();
        ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
    }
    void startProbe()
    {
        ASSERT_EQ(probe.start(QStringLiteral(QUICKADD_PROBE), server.environment()).toStdString(), "");
        ASSERT_EQ(probe.nextLine(), "ready 1");
    }
    void press(const char *keys)
    {
        const QString failure = server.xdotool({QStringLiteral("key"), QString::fromLatin1(keys)});
        ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
    }
    // The probe's next "shown" or "hidden"; a shown panel also says "focused"
    // whenever it gets the focus, which does not count here.
    QByteArray nextShowOrHide()
    {
        QByteArray line;
        do
            line = probe.nextLine();
        while (line == "focused");
        return line;
    }
    // The probe's "state" line: the panel's window and whether it is masked.
    std::pair<quint32, bool> panelState()
    {
        probe.send("state");
        QByteArray line;
        do
            line = probe.nextLine();
        while (!line.isEmpty() && !line.startsWith("state "));
        const QByteArray window = line.mid(line.indexOf("window=") + 7).split(' ').value(0);
        return {window.toUInt(), line.contains("masked=1")};
    }

    XvfbSession server;
    LineProcess probe;
};

TEST_F(QuickAddOnX11, TheHotKeyTogglesThePanel)
{
    startProbe();
    for (const char *state : {"plain", "Num Lock on"}) {
        SCOPED_TRACE(state);
        press("ctrl+alt+space");
        EXPECT_EQ(nextShowOrHide(), "shown");
        press("ctrl+alt+space");
        EXPECT_EQ(nextShowOrHide(), "hidden");
        press("Num_Lock");
    }
    press("ctrl+alt+space");
    EXPECT_EQ(nextShowOrHide(), "shown");
    for (const QByteArray &line : probe.pendingLines())
        EXPECT_EQ(line, "focused") << "nothing else after the last show";
}

// The panel's see-through corners show black without a compositing manager:
// there a window mask cuts them; with one the corners stay translucent.
TEST_F(QuickAddOnX11, TheCornersAreCutOnlyWithoutACompositor)
{
    startProbe();
    OtherClient compositor(server.display());
    ASSERT_TRUE(compositor.ok());
    const struct
    {
        const char *desktop;
        bool masked;
    } cases[] = {{"no compositing manager", true}, {"a compositing manager", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.desktop);
        if (!c.masked)
            compositor.actAsCompositor();
        press("ctrl+alt+space");
        ASSERT_EQ(nextShowOrHide(), "shown");
        EXPECT_EQ(panelState().second, c.masked);
        press("ctrl+alt+space");
        ASSERT_EQ(nextShowOrHide(), "hidden");
    }
}

// Under a real window manager, the press that shows the panel gives it the
// focus, and the panel carries a user time no older than the last action in
// the program the member was in (what focus-stealing prevention compares).
TEST_F(QuickAddOnX11, UnderAWindowManagerThePanelTakesTheFocus)
{
    ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("openbox")).isEmpty())
        << "openbox is not installed (Debian package openbox); run scripts/install-deps.sh";
    QProcess manager;
    manager.setProcessEnvironment(server.environment());
    manager.start(QStringLiteral("openbox"), {});
    ASSERT_TRUE(manager.waitForStarted(10000));
    OtherClient other(server.display());
    ASSERT_TRUE(other.ok());
    ASSERT_TRUE(waitUntil([&] { return other.hasWindowManager(); })) << "openbox did not come up";
    startProbe();

    // A show and hide first, so the probe has seen older times.
    press("ctrl+alt+space");
    ASSERT_EQ(nextShowOrHide(), "shown");
    press("ctrl+alt+space");
    ASSERT_EQ(nextShowOrHide(), "hidden");

    // The member works in another program, then presses the chord.
    other.map();
    ASSERT_TRUE(waitUntil([&] { return other.activeWindow() == other.window(); }))
        << "the window manager did not focus the other program's window";
    const quint32 lastAction = other.serverTime();
    other.markUserTime(lastAction);
    press("ctrl+alt+space");
    ASSERT_EQ(nextShowOrHide(), "shown");
    const quint32 panel = panelState().first;
    ASSERT_NE(panel, 0u);
    EXPECT_TRUE(waitUntil([&] { return other.activeWindow() == panel; })) << "the panel did not get the focus";
    const auto panelTime = other.userTime(panel);
    ASSERT_TRUE(panelTime.has_value());
    EXPECT_GE(*panelTime, lastAction);

    manager.terminate();
    manager.waitForFinished(5000);
}

} // namespace
