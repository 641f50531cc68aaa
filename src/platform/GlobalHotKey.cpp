#include "GlobalHotKey.h"

#include "PortalShortcut.h"

#include <QGuiApplication>
#include <QLoggingCategory>
#include <QSocketNotifier>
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

GlobalHotKey *currentHotKey = nullptr;

// A Wayland session, whether Qt speaks Wayland or X11 through XWayland: a
// grab there sees only the keys of other XWayland clients.
bool waylandSession()
{
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"))
        || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        || qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1String("wayland");
}

// Longer than a keyboard's wait before it starts repeating a held key.
constexpr quint32 heldRepeatMs = 1000;

} // namespace

GlobalHotKey::GlobalHotKey(quint32 keysym, quint16 modifiers, QObject *parent)
    : QObject(parent)
    , m_modifiers(modifiers & significant)
{
    currentHotKey = this;
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    m_connection = x11 ? x11->connection() : nullptr;
    if (m_connection && !waylandSession() && grab(keysym))
        return;
    usePortal(keysym);
}

GlobalHotKey::~GlobalHotKey()
{
    if (currentHotKey == this)
        currentHotKey = nullptr;
    if (m_path == Path::x11) {
        if (!m_ownConnection)
            qGuiApp->removeNativeEventFilter(this);
        ungrab();
    }
    if (m_ownConnection)
        xcb_disconnect(m_connection);
}

bool GlobalHotKey::connectOwnDisplay()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        return false;
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        qCInfo(lcHotKey) << "no X server at DISPLAY for a key grab";
        return false;
    }
    m_connection = connection;
    m_ownConnection = true;
    m_ownEvents = new QSocketNotifier(xcb_get_file_descriptor(connection), QSocketNotifier::Read, this);
    connect(m_ownEvents, &QSocketNotifier::activated, this, &GlobalHotKey::readOwnDisplay);
    return true;
}

void GlobalHotKey::readOwnDisplay()
{
    while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection)) {
        takeKeyEvent(event);
        std::free(event);
    }
    if (xcb_connection_has_error(m_connection)) {
        // The X server went away: nothing more comes from it.
        m_ownEvents->setEnabled(false);
        qCWarning(lcHotKey) << "the X server of the key grab went away";
    }
}

GlobalHotKey *GlobalHotKey::current()
{
    return currentHotKey;
}

QString GlobalHotKey::portalTrigger(quint32 keysym, quint16 modifiers)
{
    // The XDG shortcuts syntax: modifier names, then the key's keysym name,
    // joined by "+".
    QString key;
    if (keysym == spaceKeysym)
        key = QStringLiteral("space");
    else if ((keysym >= '0' && keysym <= '9') || (keysym >= 'a' && keysym <= 'z'))
        key = QChar(char16_t(keysym));
    else
        return {};
    QString trigger;
    if (modifiers & Control)
        trigger += QLatin1String("CTRL+");
    if (modifiers & Alt)
        trigger += QLatin1String("ALT+");
    if (modifiers & Shift)
        trigger += QLatin1String("SHIFT+");
    if (modifiers & Super)
        trigger += QLatin1String("LOGO+");
    return trigger + key;
}

QString GlobalHotKey::triggerText() const
{
    switch (m_path) {
    case Path::x11:
        return QString::fromLatin1(m_ownConnection ? xwaylandText : quickAddKeysText);
    case Path::pending:
        return QString::fromLatin1(quickAddKeysText);
    case Path::portal: {
        const QString trigger = m_portal ? m_portal->triggerDescription() : QString();
        return trigger.isEmpty() ? QString::fromUtf8(unassignedText) : trigger;
    }
    case Path::none:
        return QString::fromLatin1(m_taken ? takenText : unavailableText);
    }
    return {};
}

QString GlobalHotKey::adviceText() const
{
    const bool everywhere = m_path == Path::pending || m_path == Path::portal || (m_path == Path::x11 && !m_ownConnection);
    return everywhere ? QString() : QString::fromUtf8(bindCommandAdvice);
}

void GlobalHotKey::setPath(Path path)
{
    m_path = path;
    Q_EMIT changed();
}

void GlobalHotKey::usePortal(quint32 keysym)
{
    m_portal = new PortalShortcut(QString::fromLatin1(portalShortcutId), QString::fromLatin1(portalDescription),
                                  portalTrigger(keysym, m_modifiers), QDBusConnection::sessionBus(), this);
    connect(m_portal, &PortalShortcut::stateChanged, this, [this, keysym] { portalSettled(keysym); });
    connect(m_portal, &PortalShortcut::activated, this, [this](const QString &token) {
        // Qt's Wayland windows activate themselves with this token, once.
        if (!token.isEmpty())
            qputenv("XDG_ACTIVATION_TOKEN", token.toUtf8());
        Q_EMIT pressed(token);
    });
}

void GlobalHotKey::portalSettled(quint32 keysym)
{
    switch (m_portal->state()) {
    case PortalShortcut::State::starting:
        return;
    case PortalShortcut::State::bound:
        setPath(Path::portal);
        return;
    case PortalShortcut::State::unavailable:
        break;
    }
    const QString why = m_portal->failure();
    m_portal->deleteLater();
    m_portal = nullptr;
    // On a Wayland session the grab through XWayland still catches the
    // chord while an X11 program has the focus.
    if (!m_connection && waylandSession())
        connectOwnDisplay();
    if (m_connection && m_keycodes.isEmpty() && !m_taken && grab(keysym)) {
        qCInfo(lcHotKey).noquote() << "no desktop portal for global shortcuts (" + why
                + "): using an X11 grab, which sees the keys only while an X11 program has the focus";
        return;
    }
    qCWarning(lcHotKey).noquote() << QStringLiteral("the global hot key is off: no X11 grab%1 and no desktop portal "
                                                    "for global shortcuts (%2)")
                                         .arg(m_taken ? QStringLiteral(" (the chord is taken)") : QString(), why);
    setPath(Path::none);
}

bool GlobalHotKey::grab(quint32 keysym)
{
    m_roots.clear();
    for (auto it = xcb_setup_roots_iterator(xcb_get_setup(m_connection)); it.rem; xcb_screen_next(&it))
        m_roots.append(it.data->root);

    std::unique_ptr<xcb_key_symbols_t, void (*)(xcb_key_symbols_t *)> symbols(
        xcb_key_symbols_alloc(m_connection), xcb_key_symbols_free);
    std::unique_ptr<xcb_keycode_t, void (*)(void *)> codes(
        symbols ? xcb_key_symbols_get_keycode(symbols.get(), keysym) : nullptr, std::free);
    if (!codes) {
        qCWarning(lcHotKey) << "no key on this keyboard makes keysym" << Qt::hex << keysym;
        return false;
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
        qCWarning(lcHotKey) << "the chord is taken by another X11 program";
        ungrab();
        m_keycodes.clear();
        m_taken = true;
        return false;
    }
    if (m_ownConnection)
        xcb_flush(m_connection);
    else
        qGuiApp->installNativeEventFilter(this);
    setPath(Path::x11);
    return true;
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
    return takeKeyEvent(message);
}

bool GlobalHotKey::takeKeyEvent(const void *xcbEvent)
{
    const auto *event = static_cast<const xcb_generic_event_t *>(xcbEvent);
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
        Q_EMIT pressed(QString());
    // A press reported on a root window (another program has the focus) goes
    // on to Qt, which only takes its time: the window shown for it then
    // carries the time of the user's press, and window managers that prevent
    // focus stealing let it have the focus. One reported on a window of ours
    // would also reach its focused widget as a key: that one stops here.
    return !m_roots.contains(key->event);
}
