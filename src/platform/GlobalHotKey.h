#pragma once

#include <QAbstractNativeEventFilter>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class PortalShortcut;
class QSocketNotifier;
struct xcb_connection_t;

// One system-wide key chord; pressed() is emitted once per press, whichever
// application is in front. Two ways to it, chosen at construction:
// - on X11, a passive grab on the root windows (key repeat while the chord is
//   held does not count);
// - on Wayland, where a grab sees no keys of other programs, or where another
//   X11 client holds the chord, the desktop portal's global shortcuts: the
//   desktop binds it (the member may pick another trigger there) and reports
//   presses. Where no portal binds it, a Wayland session falls back to the
//   grab through XWayland, if there is one, on an X connection of its own
//   (Qt's Wayland platform has none); it hears the chord only while an X11
//   window has the focus.
// Without either nothing fires; the log says so once, and triggerText() and
// adviceText() tell the member, who can bind the quick-add command to the
// chord in the desktop's keyboard settings instead.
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

    // The shortcut as the portal knows it: its id and what it does.
    static constexpr auto portalShortcutId = "quick-add";
    static constexpr auto portalDescription = "Open quick add to type a new task";
    // Shown where the chord would be when there is no way to a hot key.
    static constexpr auto unavailableText = "Not available on this desktop";
    // Shown when another program holds the chord and no portal answers.
    static constexpr auto takenText = "Taken by another program";
    // Shown while the desktop lists the shortcut without a trigger.
    static constexpr auto unassignedText = "Not assigned \u2014 set it in your desktop's shortcut settings";
    // The grab through XWayland: what it hears.
    static constexpr auto xwaylandText = "Ctrl Alt Space, in X11 windows only";
    // The command that opens quick add in the running app.
    static constexpr auto quickAddCommand = "mirvon --quick-add";
    // Where the desktop binds no hot key for us: how the member makes one.
    static constexpr auto bindCommandAdvice =
        "To open quick add from anywhere, bind the command mirvon --quick-add to Ctrl+Alt+Space in your "
        "desktop's keyboard settings (GNOME: Settings \u2192 Keyboard \u2192 Custom Shortcuts; sway: a bindsym line).";

    enum class Path { pending, x11, portal, none };
    Path path() const { return m_path; }
    // Pressing can fire: the grab is held or the portal bound the shortcut.
    bool isRegistered() const { return m_path == Path::x11 || m_path == Path::portal; }
    // The trigger as the settings window shows it: our chord for the grab,
    // the desktop's own words for the portal's, else why there is none.
    QString triggerText() const;
    // A sentence under the trigger where the chord does not work everywhere
    // (how to bind the quick-add command instead); empty where it does.
    QString adviceText() const;

    // The program's one hot key while it exists (the latest made), else null.
    static GlobalHotKey *current();

    // The portal's trigger syntax for a keysym and Modifier bits; empty for
    // a key it has no name for here (the desktop then asks the member).
    static QString portalTrigger(quint32 keysym, quint16 modifiers);

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

Q_SIGNALS:
    // activationToken: from the portal, handed on so that the window shown
    // for the press may take the focus (also put in XDG_ACTIVATION_TOKEN,
    // where Qt's Wayland windows take it from); empty for the grab.
    void pressed(const QString &activationToken);
    // path() or triggerText() changed.
    void changed();

private:
    bool grab(quint32 keysym);
    void ungrab();
    // An X connection of our own to DISPLAY, for the grab on Wayland.
    bool connectOwnDisplay();
    void readOwnDisplay();
    // A key press or release on a grabbed key: true when it is ours to keep.
    bool takeKeyEvent(const void *xcbEvent);
    void usePortal(quint32 keysym);
    void portalSettled(quint32 keysym);
    void setPath(Path path);

    Path m_path = Path::pending;
    bool m_taken = false;       // the grab was refused by the X server
    QPointer<PortalShortcut> m_portal;
    xcb_connection_t *m_connection = nullptr;
    bool m_ownConnection = false; // opened by us, not Qt's: closed by us
    QSocketNotifier *m_ownEvents = nullptr;
    QList<quint32> m_roots;
    QList<quint8> m_keycodes; // the grabbed codes; empty when not grabbed
    quint16 m_modifiers;
    bool m_held = false;        // a press was taken and its release not yet seen
    quint32 m_releaseTime = 0;  // time of the last release, to spot server repeats
    quint32 m_pressTime = 0;    // time of the last press taken
};
