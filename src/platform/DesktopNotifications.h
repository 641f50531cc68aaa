#pragma once

#include <QDBusConnection>
#include <QHash>
#include <QObject>
#include <QString>

#include <optional>

// Local notifications through the desktop's org.freedesktop.Notifications
// server. Each notification is known by our own key ("msg-…", "line-…"); a key
// posted again replaces the bubble it showed before. Signals from the bus are
// taken only from the server itself and only for ids this object posted.
class DesktopNotifications : public QObject
{
    Q_OBJECT
public:
    explicit DesktopNotifications(const QDBusConnection &bus = QDBusConnection::sessionBus(),
                                  QObject *parent = nullptr);

    // Sends the notification; errors of the server are ignored. Title and body
    // are plain text: the body is escaped when the server reads markup.
    void post(const QString &key, const QString &title, const QString &body);

    // The server id of a key's bubble while it is on screen (tests, diagnostics).
    std::optional<uint> serverId(const QString &key) const;

Q_SIGNALS:
    // The member clicked the bubble (or chose its default action).
    void activated(const QString &key);
    // The bubble went away, for whatever reason.
    void closed(const QString &key);

private Q_SLOTS:
    void onActionInvoked(uint id, const QString &action);
    void onNotificationClosed(uint id, uint reason);

private:
    void send(const QString &key, const QString &title, const QString &body);
    std::optional<QString> keyFor(uint id) const;

    QDBusConnection m_bus;
    QHash<QString, uint> m_ids; // our key -> server id
    std::optional<bool> m_markup;
    bool m_askingCapabilities = false;
    struct Pending { QString key, title, body; };
    QList<Pending> m_waiting; // posts made while the capabilities are asked
};
