#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QString>
#include <QVariantMap>

class QDBusArgument;
class QDBusObjectPath;

// One global shortcut through the desktop portal's GlobalShortcuts interface,
// the way Wayland desktops hand them out: a session of our own, the shortcut
// bound in it with a description and a preferred trigger, and activated() on
// every press. The desktop decides the trigger (it may let the member choose
// another in a dialog of its own); triggerDescription() is what it answered.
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

Q_SIGNALS:
    void stateChanged();
    // A press; the token (possibly empty) lets a window shown for it take
    // the focus on Wayland.
    void activated(const QString &activationToken);

private Q_SLOTS:
    void onSessionCreated(uint response, const QVariantMap &results);
    void onBound(uint response, const QVariantMap &results);
    void onActivated(const QDBusObjectPath &session, const QString &id, qulonglong timestamp,
                     const QVariantMap &options);
    void onShortcutsChanged(const QDBusMessage &message);

private:
    void createSession();
    void bind();
    // Sends a portal call made with handle_token `token`; its Response goes to `slot`.
    void sendRequest(const QDBusMessage &call, const QString &token, const char *slot);
    // Listens for the Response of the request at `path`, and for no other.
    bool expectResponse(const QString &path, const char *slot);
    void stopExpecting();
    void fail(const QString &why);
    void takeTrigger(const QDBusArgument &shortcuts);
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
    const char *m_pendingSlot = nullptr;
};
