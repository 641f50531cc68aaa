#include "GlobalHotKey.h"

#include <QGuiApplication>
#include <QLoggingCategory>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <cstdlib>
#include <memory>

Q_LOGGING_CATEGORY(lcHotKey, "mirvon.hotkey")

namespace {

// Lock (Caps Lock) and Mod2 (Num Lock on every common layout) must not stop the
// chord: each grab is made once per combination of the two.
constexpr quint16 lockMasks[] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2,
                                 XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};
// The modifiers a press is compared on; the lock states are left out.
constexpr quint16 significant = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1
                                | XCB_MOD_MASK_3 | XCB_MOD_MASK_4 | XCB_MOD_MASK_5;

// Longer than a keyboard's wait before it starts repeating a held key.
constexpr quint32 heldRepeatMs = 1000;

} // namespace

GlobalHotKey::GlobalHotKey(quint32 keysym, quint16 modifiers, QObject *parent)
    : QObject(parent)
    , m_modifiers(modifiers & significant)
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    m_connection = x11 ? x11->connection() : nullptr;
    if (!m_connection) {
        qCInfo(lcHotKey) << "no X11 connection: the global hot key is off";
        return;
    }
    grab(keysym);
    if (isRegistered())
        qGuiApp->installNativeEventFilter(this);
}

GlobalHotKey::~GlobalHotKey()
{
    if (isRegistered()) {
        qGuiApp->removeNativeEventFilter(this);
        ungrab();
    }
}

void GlobalHotKey::grab(quint32 keysym)
{
    for (auto it = xcb_setup_roots_iterator(xcb_get_setup(m_connection)); it.rem; xcb_screen_next(&it))
        m_roots.append(it.data->root);

    std::unique_ptr<xcb_key_symbols_t, void (*)(xcb_key_symbols_t *)> symbols(
        xcb_key_symbols_alloc(m_connection), xcb_key_symbols_free);
    std::unique_ptr<xcb_keycode_t, void (*)(void *)> codes(
        symbols ? xcb_key_symbols_get_keycode(symbols.get(), keysym) : nullptr, std::free);
    if (!codes) {
        qCWarning(lcHotKey) << "no key on this keyboard makes keysym" << Qt::hex << keysym;
        return;
    }

    QList<xcb_void_cookie_t> cookies;
    for (const xcb_keycode_t *code = codes.get(); *code != XCB_NO_SYMBOL; ++code) {
        m_keycodes.append(*code);
        for (quint32 root : std::as_const(m_roots))
            for (quint16 locks : lockMasks)
                cookies.append(xcb_grab_key_checked(m_connection, 1, root, m_modifiers | locks, *code,
                                                    XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    }
    bool failed = false;
    for (const xcb_void_cookie_t &cookie : std::as_const(cookies)) {
        if (xcb_generic_error_t *error = xcb_request_check(m_connection, cookie)) {
            failed = true;
            std::free(error);
        }
    }
    if (failed) {
        // Another client holds the chord (BadAccess): keep none of it.
        qCWarning(lcHotKey) << "the global hot key is taken by another program";
        ungrab();
        m_keycodes.clear();
    }
}

void GlobalHotKey::ungrab()
{
    for (quint8 code : std::as_const(m_keycodes))
        for (quint32 root : std::as_const(m_roots))
            for (quint16 locks : lockMasks)
                xcb_ungrab_key(m_connection, code, root, m_modifiers | locks);
    xcb_flush(m_connection);
}

bool GlobalHotKey::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    const quint8 type = event->response_type & ~0x80;
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE)
        return false;
    // Press and release events share one layout.
    const auto *key = reinterpret_cast<const xcb_key_press_event_t *>(event);
    if (!m_keycodes.contains(key->detail))
        return false;
    if (type == XCB_KEY_RELEASE) {
        // The modifiers may be let go first: any release of the key ends the hold.
        m_held = false;
        m_releaseTime = key->time;
        return false;
    }
    if ((key->state & significant) != m_modifiers)
        return false;
    // A held key repeats as further presses, each after a release of the same
    // time stamp unless the client asked for detectable repeat. A release can
    // go to another program's window (a popup's keyboard grab ending while
    // the key is down): a press that long after the last is a new one.
    const bool repeat = (m_held && key->time - m_pressTime < heldRepeatMs)
                        || (m_releaseTime != 0 && key->time == m_releaseTime);
    m_held = true;
    m_pressTime = key->time;
    if (!repeat)
        Q_EMIT pressed();
    // A press reported on a root window (another program has the focus) goes
    // on to Qt, which only takes its time: the window shown for it then
    // carries the time of the user's press, and window managers that prevent
    // focus stealing let it have the focus. One reported on a window of ours
    // would also reach its focused widget as a key: that one stops here.
    return !m_roots.contains(key->event);
}
