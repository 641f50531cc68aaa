// The main window's first place on a real window manager (openbox on the
// private 1280×800 X display): the program in mock mode opens it on start,
// and its frame must stand whole inside the work area the window manager
// publishes, at every scale, with and without a panel that reserves space.
#include "DesktopPeer.h"
#include "ProgramHome.h"

#include <QProcess>
#include <QRect>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <ostream>
#include <vector>

namespace {

// xcb hands back reply structs that the caller frees with free(). This owner frees them on every
// return path.
template<typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

// Check ok() before use: on a failed connection the root is never read and stays XCB_NONE.
class Display
{
public:
    Display() : m_c(xcb_connect(DesktopPeer::display().toLocal8Bit().constData(), nullptr))
    {
        if (!xcb_connection_has_error(m_c))
            m_root = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data->root;
    }
    // Disconnects even after a failed connect, since xcb_connect returns a connection object
    // either way.
    ~Display() { xcb_disconnect(m_c); }
    bool ok() const { return !xcb_connection_has_error(m_c); }
    xcb_connection_t *connection() const { return m_c; }
    xcb_window_t root() const { return m_root; }

    // With only_if_exists at 0 the atom is created if the server lacks it. A failed reply gives
    // XCB_NONE.
    xcb_atom_t atom(const char *name) const
    {
        Reply<xcb_intern_atom_reply_t> reply(
            xcb_intern_atom_reply(m_c, xcb_intern_atom(m_c, 0, uint16_t(std::strlen(name)), name), nullptr),
            &std::free);
        return reply ? reply->atom : XCB_NONE;
    }

    // Reads up to 64 32-bit units of CARDINAL data. A missing property or any format other than 32
    // gives an empty vector. The length comes back in bytes, so /4: a 16-byte _NET_WORKAREA yields
    // 4 values.
    std::vector<uint32_t> cardinals(xcb_window_t window, const char *property) const
    {
        Reply<xcb_get_property_reply_t> reply(
            xcb_get_property_reply(m_c, xcb_get_property(m_c, 0, window, atom(property), XCB_ATOM_CARDINAL, 0, 64),
                                   nullptr),
            &std::free);
        if (!reply || reply->format != 32)
            return {};
        const auto *values = static_cast<const uint32_t *>(xcb_get_property_value(reply.get()));
        return {values, values + xcb_get_property_value_length(reply.get()) / 4};
    }

    // WM_NAME of any type, as raw bytes up to 256 units. It is compared byte for byte with the
    // title.
    QByteArray name(xcb_window_t window) const
    {
        Reply<xcb_get_property_reply_t> reply(
            xcb_get_property_reply(m_c, xcb_get_property(m_c, 0, window, XCB_ATOM_WM_NAME, XCB_ATOM_ANY, 0, 256),
                                   nullptr),
            &std::free);
        if (!reply)
            return {};
        return {static_cast<const char *>(xcb_get_property_value(reply.get())),
                xcb_get_property_value_length(reply.get())};
    }

    // The work area of the first desktop: the screen less what panels reserve.
    QRect workArea() const
    {
        // Fewer than four values gives an empty QRect, which the test rejects before going on.
        const auto area = cardinals(m_root, "_NET_WORKAREA");
        return area.size() >= 4 ? QRect(int(area[0]), int(area[1]), int(area[2]), int(area[3])) : QRect();
    }

    // The viewable client window of `pid` titled `title`, framed on screen:
    // its rectangle on the root window with the window manager's frame.
    std::optional<QRect> framedWindow(qint64 pid, const QByteArray &title) const
    {
        // Clients sit inside the window manager's frames, a few levels down.
        std::vector<xcb_window_t> windows = children(m_root);
        // Breadth-first walk. `windows` grows inside the loop, so it is indexed, not iterated,
        // because insert would invalidate iterators.
        for (std::size_t i = 0; i < windows.size(); ++i) {
            const xcb_window_t w = windows[i];
            const auto pids = cardinals(w, "_NET_WM_PID");
            // A window that fails any test, including one with the right pid but another title, is
            // searched below instead.
            if (pids.empty() || pids[0] != pid || name(w) != title || !viewable(w)) {
                const auto below = children(w);
                windows.insert(windows.end(), below.begin(), below.end());
                continue;
            }
            const auto extents = cardinals(w, "_NET_FRAME_EXTENTS"); // left, right, top, bottom
            Reply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(m_c, xcb_get_geometry(m_c, w), nullptr),
                                                     &std::free);
            // Translating the client's (0,0) to the root gives its screen position however deeply
            // the frames nest it.
            Reply<xcb_translate_coordinates_reply_t> at(
                xcb_translate_coordinates_reply(m_c, xcb_translate_coordinates(m_c, w, m_root, 0, 0), nullptr),
                &std::free);
            // Without extents, geometry or position, the caller's wait loop gets nullopt and polls
            // again.
            if (extents.size() != 4 || !geometry || !at)
                return std::nullopt;
            // Grows the client rectangle by the frame. Client at 100,60, 800×600 with extents
            // 1,1,20,1 gives a frame at 99,40 of size 802×621.
            return QRect(at->dst_x - int(extents[0]), at->dst_y - int(extents[2]),
                         geometry->width + int(extents[0] + extents[1]),
                         geometry->height + int(extents[2] + extents[3]));
        }
        return std::nullopt;
    }

    // A dock along the bottom edge that reserves `height` pixels, as a panel does.
    xcb_window_t addBottomPanel(int height) const
    {
        const auto *screen = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data;
        const xcb_window_t panel = xcb_generate_id(m_c);
        // On the 800-pixel-high screen a 120-pixel panel starts at y 680.
        const int16_t y = int16_t(screen->height_in_pixels - height);
        xcb_create_window(m_c, XCB_COPY_FROM_PARENT, panel, m_root, 0, y, screen->width_in_pixels, uint16_t(height), 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
        const xcb_atom_t dock = atom("_NET_WM_WINDOW_TYPE_DOCK");
        xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, panel, atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32, 1, &dock);
        // left, right, top, bottom, then the start and end of each edge's span.
        const uint32_t strut[12] = {0, 0, 0, uint32_t(height), 0, 0, 0, 0, 0, 0, 0,
                                    uint32_t(screen->width_in_pixels - 1)};
        // The bottom strut spans from x 0 to width−1. The older _NET_STRUT reads the same array's
        // first four values.
        xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, panel, atom("_NET_WM_STRUT_PARTIAL"), XCB_ATOM_CARDINAL, 32,
                            12, strut);
        xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, panel, atom("_NET_WM_STRUT"), XCB_ATOM_CARDINAL, 32, 4, strut);
        // Flushing sends the create, properties and map to the server before the caller waits for
        // the work area to change.
        xcb_map_window(m_c, panel);
        xcb_flush(m_c);
        return panel;
    }

    void remove(xcb_window_t window) const
    {
        xcb_destroy_window(m_c, window);
        xcb_flush(m_c);
    }

private:
    // A failed query gives no children, so the walk skips that branch.
    std::vector<xcb_window_t> children(xcb_window_t parent) const
    {
        Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(m_c, xcb_query_tree(m_c, parent), nullptr), &std::free);
        if (!tree)
            return {};
        const xcb_window_t *kids = xcb_query_tree_children(tree.get());
        return {kids, kids + xcb_query_tree_children_length(tree.get())};
    }

    // Viewable means this window and all its ancestors are mapped.
    bool viewable(xcb_window_t window) const
    {
        Reply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(m_c, xcb_get_window_attributes(m_c, window), nullptr), &std::free);
        return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    }

    xcb_connection_t *m_c;
    xcb_window_t m_root = XCB_NONE;
};

// Prints as "x,y w×h" for failure messages.
QString describe(const QRect &r)
{
    return QStringLiteral("%1,%2 %3×%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

struct Case
{
    const char *scale;
    int panel; // height of a bottom panel that reserves space; 0 for none
};

// GoogleTest calls this to name the parameter in failure output.
void PrintTo(const Case &c, std::ostream *os)
{
    *os << "scale " << c.scale << ", bottom panel " << c.panel << " px";
}

class FirstPlacement : public testing::TestWithParam<Case>
{
};

TEST_P(FirstPlacement, TheFramedMainWindowStandsInsideTheWorkArea)
{
    const Case c = GetParam();
    Display display;
    ASSERT_TRUE(display.ok()) << "cannot reach the private desktop's display";
    // The work area before any panel is the baseline. A panel must pull its bottom edge up.
    const QRect screen = display.workArea();
    ASSERT_FALSE(screen.isEmpty()) << "the window manager publishes no work area";

    xcb_window_t panel = XCB_NONE;
    if (c.panel > 0) {
        panel = display.addBottomPanel(c.panel);
        ASSERT_TRUE(DesktopPeer::waitFor([&] { return display.workArea().bottom() < screen.bottom(); }))
            << "the window manager did not reserve the panel's space";
    }
    // Re-read after the panel, this is the rectangle the frame must fit.
    const QRect area = display.workArea();

    ProgramHome home;
    ASSERT_TRUE(home.isValid());
    QProcessEnvironment env = home.environment(DesktopPeer::environment());
    // Forces the X platform so the window appears on the X display the test inspects, at the
    // case's scale.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::fromLatin1(c.scale));
    QProcess app;
    app.setProcessEnvironment(env);
    app.start(QStringLiteral(MIRVON_BINARY), {});
    ASSERT_TRUE(app.waitForStarted(10000));

    std::optional<QRect> framed;
    // Its frame settles once the window manager has placed it.
    const bool placed = DesktopPeer::waitFor(
        [&] {
            framed = display.framedWindow(app.processId(), QByteArrayLiteral("Mirvon"));
            // Stops early if the program exits, so a crash fails quickly instead of waiting 20
            // seconds.
            return framed.has_value() || app.state() == QProcess::NotRunning;
        },
        20000);
    // Cleanup runs before the assertions because a failing ASSERT returns at once and would leave
    // the process and panel behind.
    app.kill();
    app.waitForFinished();
    if (panel != XCB_NONE)
        display.remove(panel);

    ASSERT_TRUE(placed && framed) << "the main window was not framed on screen";
    EXPECT_TRUE(area.contains(*framed)) << "at scale " << c.scale << " framed at " << qPrintable(describe(*framed))
                                        << ", work area " << qPrintable(describe(area));
}

INSTANTIATE_TEST_SUITE_P(Scales, FirstPlacement,
                         testing::Values(Case{"1", 0}, Case{"1.5", 0}, Case{"2", 0}, Case{"1", 120},
                                         Case{"1.5", 120}, Case{"2", 120}),
                         [](const testing::TestParamInfo<Case> &info) {
                             // Test names allow no dots: scale "1.5" with panel 120 becomes
                             // "scale1_5WithPanel120".
                             QString name = QStringLiteral("scale%1").arg(QString::fromLatin1(info.param.scale));
                             name.replace(QLatin1Char('.'), QLatin1Char('_'));
                             if (info.param.panel)
                                 name += QStringLiteral("WithPanel%1").arg(info.param.panel);
                             return name.toStdString();
                         });

} // namespace
