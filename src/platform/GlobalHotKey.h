#pragma once

#include <QAbstractNativeEventFilter>
#include <QList>
#include <QObject>

struct xcb_connection_t;

// One system-wide key chord, grabbed on the X11 root windows; pressed() is
// emitted once per press, whichever application is in front. Key repeat while
// the chord is held does not count. On a display server other than X11
// (offscreen, Wayland) nothing is grabbed and pressed() never fires; a chord
// that another client holds is not reported either, only isRegistered() says.
class GlobalHotKey : public QObject, public QAbstractNativeEventFilter
{
    Q_OBJECT

public:
    // X11 modifier bits (the state mask of key events).
    enum Modifier : quint16 { Shift = 0x0001, Control = 0x0004, Alt = 0x0008, Super = 0x0040 };

    // A keysym (0x0020 is Space) and a combination of Modifier bits.
    GlobalHotKey(quint32 keysym, quint16 modifiers, QObject *parent = nullptr);
    ~GlobalHotKey() override;

    // Ctrl+Alt+Space, the program's one chord.
    static constexpr quint32 spaceKeysym = 0x0020;
    static constexpr quint16 quickAddModifiers = Control | Alt;
    // The chord as texts show it, in the Linux key names.
    static constexpr auto quickAddKeysText = "Ctrl Alt Space";

    bool isRegistered() const { return !m_keycodes.isEmpty(); }

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

Q_SIGNALS:
    void pressed();

private:
    void grab(quint32 keysym);
    void ungrab();

    xcb_connection_t *m_connection = nullptr;
    QList<quint32> m_roots;
    QList<quint8> m_keycodes; // the grabbed codes; empty when not registered
    quint16 m_modifiers;
    bool m_held = false;        // a press was taken and its release not yet seen
    quint32 m_releaseTime = 0;  // time of the last release, to spot server repeats
    quint32 m_pressTime = 0;    // time of the last press taken
};
