/*
 * Posts notifications through the desktop notification service over D-Bus, each under a key the
 * caller chooses; posting to a key already shown replaces that bubble by passing back the server's
 * id. The first post asks for the server's capabilities once, and posts made in the meantime wait
 * in m_waiting, going out in order once the answer comes. The server's signals are mapped back to
 * keys through m_ids: an action emits activated(), and a bubble going away emits closed() and
 * forgets its key.
 */
#include "DesktopNotifications.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

namespace {
const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
const QString kAppName = QStringLiteral("Mirvon");
} // namespace

DesktopNotifications::DesktopNotifications(const QDBusConnection &bus, QObject *parent)
    : QObject(parent), m_bus(bus)
{
    // Naming the service makes QtDBus accept these signals only from the
    // connection that owns the server's name.
    m_bus.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                  SLOT(onActionInvoked(uint, QString)));
    m_bus.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                  SLOT(onNotificationClosed(uint, uint)));
}

void DesktopNotifications::post(const QString &key, const QString &title, const QString &body)
{
    if (m_markup.has_value()) {
        send(key, title, body);
        return;
    }
    m_waiting.append({key, title, body});
    // A question is already out, so this post waits with the others.
    if (m_askingCapabilities)
        return;
    m_askingCapabilities = true;
    const QDBusMessage ask = QDBusMessage::createMethodCall(kService, kPath, kInterface,
                                                            QStringLiteral("GetCapabilities"));
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(ask), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        QDBusPendingReply<QStringList> reply = *w;
        // Without an answer, escape anyway: a stray "&amp;" beats injected markup.
        m_markup = reply.isError() || reply.value().contains(QStringLiteral("body-markup"));
        m_askingCapabilities = false;
        // Empties the queue before sending; with m_markup now set, later posts go straight out.
        const QList<Pending> waiting = std::exchange(m_waiting, {});
        for (const Pending &p : waiting)
            send(p.key, p.title, p.body);
    });
}

void DesktopNotifications::send(const QString &key, const QString &title, const QString &body)
{
    // An id of 0 asks for a new bubble; a key's known id has the server replace that bubble.
    const uint replaces = m_ids.value(key, 0);
    QVariantMap hints;
    hints.insert(QStringLiteral("sound-name"), QStringLiteral("message-new-instant"));
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("mirvon"));
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    // The arguments follow Notify's order: app name, id to replace, no icon, summary, body, action
    // pairs (the "default" action, labelled Open, is a click on the bubble), hints, and -1 for the
    // server's own timeout.
    call << kAppName << replaces << QString() << title
         << (m_markup.value_or(true) ? body.toHtmlEscaped() : body)
         << QStringList{QStringLiteral("default"), QStringLiteral("Open")} << hints << int(-1);
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, key](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        QDBusPendingReply<uint> reply = *w;
        if (reply.isError())
            return; // not shown; nothing to retry
        // A replacing call answers with the same id, so the key keeps it.
        m_ids.insert(key, reply.value());
    });
}

std::optional<uint> DesktopNotifications::serverId(const QString &key) const
{
    const auto it = m_ids.constFind(key);
    if (it == m_ids.constEnd())
        return std::nullopt;
    return it.value();
}

std::optional<QString> DesktopNotifications::keyFor(uint id) const
{
    // Searches by value among the ids the server last gave each key.
    for (auto it = m_ids.constBegin(); it != m_ids.constEnd(); ++it)
        if (it.value() == id)
            return it.key();
    return std::nullopt;
}

void DesktopNotifications::onActionInvoked(uint id, const QString &action)
{
    const auto key = keyFor(id);
    if (!key)
        return; // another program's notification
    // Servers leave the bubble up after an action; close it ourselves.
    QDBusMessage close = QDBusMessage::createMethodCall(kService, kPath, kInterface,
                                                        QStringLiteral("CloseNotification"));
    close << id;
    m_bus.asyncCall(close);
    // Emitted whatever the action's name; the id stays mapped until NotificationClosed arrives.
    Q_EMIT activated(*key);
}

void DesktopNotifications::onNotificationClosed(uint id, uint reason)
{
    const auto key = keyFor(id);
    if (!key)
        return;
    // The reason is not looked at, and a later post under this key opens a new bubble.
    m_ids.remove(*key);
    Q_EMIT closed(*key);
}
