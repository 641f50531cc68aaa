#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QString>
#include <QVariantMap>

class QDBusArgument;
class QDBusObjectPath;

// One global shortcut through the desktop portal's GlobalShortcuts interface,
// the way Wayland desktops hand them out: a session of our own under the same
// token at every start, the shortcut given with it (a description and a
// preferred trigger), then listed, and bound only when the desktop does not
// list it yet, since a bind opens the desktop's shortcut settings or a dialog
// each time. It counts as bound only once an answer lists it; activated() on
// every press. The desktop decides the trigger (the member may choose another
// there); triggerDescription() is what it answered.
// Each portal call answers through a Request object whose path is known
// before the call (its handle_token), so the answer is listened for first.
class PortalShortcut : public QObject
{
    Q_OBJECT

public:
    enum class State { starting, bound, unavailable };

    // preferredTrigger in the portal's syntax ("CTRL+ALT+space"); empty lets
    // the desktop choose. The request goes out at once.
    PortalShortcut(QString id, QString description, QString preferredTrigger,
                   QDBusConnection bus = QDBusConnection::sessionBus(), QObject *parent = nullptr);
    // Closes the session, which removes the shortcut.
    ~PortalShortcut() override;

    State state() const { return m_state; }
    // The trigger as the desktop words it; empty when it assigned none.
    QString triggerDescription() const { return m_trigger; }
    // Why the shortcut is unavailable, for the log.
    QString failure() const { return m_failure; }

    // What a Request's Response says: 0 success, 1 cancelled, 2 other.
    static constexpr uint responseSuccess = 0;
    // The session's token: desktops name the shortcut's owner after it.
    static constexpr auto sessionToken = "mirvon_quick_add";

Q_SIGNALS:
    void stateChanged();
    // A press; the token (possibly empty) lets a window shown for it take
    // the focus on Wayland.
    void activated(const QString &activationToken);

private Q_SLOTS:
    void onSessionCreated(uint response, const QVariantMap &results);
    void onListed(uint response, const QVariantMap &results);
    void onBound(uint response, const QVariantMap &results);
    void onActivated(const QDBusObjectPath &session, const QString &id, qulonglong timestamp,
                     const QVariantMap &options);
    void onShortcutsChanged(const QDBusMessage &message);

private:
    void createSession();
    void list();
    void bind();
    void settle(const QString &how);
    // Our one shortcut as the portal's a(sa{sv}) list.
    QVariant shortcutList() const;
    // Sends a portal call made with handle_token `token`; its Response goes to `slot`.
    void sendRequest(const QDBusMessage &call, const QString &token, const char *slot);
    // Listens for the Response of the request at `path`, and for no other.
    bool expectResponse(const QString &path, const char *slot);
    void stopExpecting();
    void fail(const QString &why);
    // Takes our shortcut's trigger from a shortcut list; false when the list
    // does not hold it.
    bool takeTrigger(const QDBusArgument &shortcuts);
    QString requestPath(const QString &token) const;

    QDBusConnection m_bus;
    QString m_id;
    QString m_description;
    QString m_preferredTrigger;
    State m_state = State::starting;
    QString m_trigger;
    QString m_failure;
    QString m_session;        // the session's object path once created
    QString m_pendingRequest; // the request whose Response is listened for
    bool m_bindSent = false;
    const char *m_pendingSlot = nullptr;
};
