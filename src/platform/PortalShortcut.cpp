#include "PortalShortcut.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QLoggingCategory>
#include <QRandomGenerator>

Q_LOGGING_CATEGORY(lcPortalShortcut, "mirvon.hotkey.portal")

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString shortcutsInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
const QString requestInterface = QStringLiteral("org.freedesktop.portal.Request");
const QString sessionInterface = QStringLiteral("org.freedesktop.portal.Session");

// One element of the portal's a(sa{sv}) shortcut lists: an id and its details.
struct ShortcutEntry
{
    QString id;
    QVariantMap details;
};

QDBusArgument &operator<<(QDBusArgument &argument, const ShortcutEntry &entry)
{
    argument.beginStructure();
    argument << entry.id << entry.details;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, ShortcutEntry &entry)
{
    argument.beginStructure();
    argument >> entry.id >> entry.details;
    argument.endStructure();
    return argument;
}

// A fresh object path element for a request: the portal refuses a token
// already in use.
QString newToken()
{
    return QStringLiteral("mirvon_%1").arg(QRandomGenerator::global()->generate());
}

} // namespace

Q_DECLARE_METATYPE(ShortcutEntry)

PortalShortcut::PortalShortcut(QString id, QString description, QString preferredTrigger, QDBusConnection bus,
                               QObject *parent)
    : QObject(parent)
    , m_bus(std::move(bus))
    , m_id(std::move(id))
    , m_description(std::move(description))
    , m_preferredTrigger(std::move(preferredTrigger))
{
    qDBusRegisterMetaType<ShortcutEntry>();
    qDBusRegisterMetaType<QList<ShortcutEntry>>();
    // QtDBus finds a slot's parameter types by name: until a path has been
    // registered, the Activated slot would not connect.
    qRegisterMetaType<QDBusObjectPath>();
    if (!m_bus.isConnected()) {
        // Reported from the event loop, like every other outcome.
        QMetaObject::invokeMethod(this, [this] { fail(QStringLiteral("no session bus")); }, Qt::QueuedConnection);
        return;
    }
    m_bus.connect(portalService, portalPath, shortcutsInterface, QStringLiteral("Activated"), this,
                  SLOT(onActivated(QDBusObjectPath, QString, qulonglong, QVariantMap)));
    m_bus.connect(portalService, portalPath, shortcutsInterface, QStringLiteral("ShortcutsChanged"), this,
                  SLOT(onShortcutsChanged(QDBusMessage)));
    createSession();
}

PortalShortcut::~PortalShortcut()
{
    stopExpecting();
    if (!m_session.isEmpty())
        m_bus.send(QDBusMessage::createMethodCall(portalService, m_session, sessionInterface,
                                                  QStringLiteral("Close")));
}

QString PortalShortcut::requestPath(const QString &token) const
{
    // The portal's rule: the caller's unique name without its ":" and with
    // "_" for each ".", then the token.
    QString sender = m_bus.baseService().mid(1);
    sender.replace(u'.', u'_');
    return portalPath + QStringLiteral("/request/") + sender + u'/' + token;
}

bool PortalShortcut::expectResponse(const QString &path, const char *slot)
{
    stopExpecting();
    if (!m_bus.connect(portalService, path, requestInterface, QStringLiteral("Response"), this, slot))
        return false;
    m_pendingRequest = path;
    m_pendingSlot = slot;
    return true;
}

void PortalShortcut::stopExpecting()
{
    if (m_pendingRequest.isEmpty())
        return;
    m_bus.disconnect(portalService, m_pendingRequest, requestInterface, QStringLiteral("Response"), this,
                     m_pendingSlot);
    m_pendingRequest.clear();
    m_pendingSlot = nullptr;
}

QVariant PortalShortcut::shortcutList() const
{
    QVariantMap details{{QStringLiteral("description"), m_description}};
    if (!m_preferredTrigger.isEmpty())
        details.insert(QStringLiteral("preferred_trigger"), m_preferredTrigger);
    return QVariant::fromValue(QList<ShortcutEntry>{{m_id, details}});
}

void PortalShortcut::createSession()
{
    const QString token = newToken();
    QDBusMessage call =
        QDBusMessage::createMethodCall(portalService, portalPath, shortcutsInterface, QStringLiteral("CreateSession"));
    // The shortcut goes with the session too: some desktops take it only from
    // here and answer a later bind with nothing. The session's token is the
    // same at every start, since desktops file the shortcut under it.
    call << QVariantMap{{QStringLiteral("handle_token"), token},
                        {QStringLiteral("session_handle_token"), QString::fromLatin1(sessionToken)},
                        {QStringLiteral("shortcuts"), shortcutList()}};
    sendRequest(call, token, SLOT(onSessionCreated(uint, QVariantMap)));
}

void PortalShortcut::sendRequest(const QDBusMessage &call, const QString &token, const char *slot)
{
    const QString expected = requestPath(token);
    if (!expectResponse(expected, slot)) {
        fail(QStringLiteral("cannot listen for the portal's answer"));
        return;
    }
    // The call answers with the request's path at once; the Response may come
    // much later (the desktop may ask the member first).
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, slot, expected](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        const QDBusPendingReply<QDBusObjectPath> reply = *w;
        if (reply.isError()) {
            // No portal on the bus, or one without global shortcuts.
            fail(reply.error().message());
            return;
        }
        // A portal older than the handle_token rule answers on a path of its
        // own; unless its answer came first, listen there instead.
        if (m_pendingRequest == expected && reply.value().path() != expected)
            expectResponse(reply.value().path(), slot);
    });
}

void PortalShortcut::onSessionCreated(uint response, const QVariantMap &results)
{
    stopExpecting();
    if (m_state != State::starting)
        return;
    m_session = results.value(QStringLiteral("session_handle")).toString();
    if (response != responseSuccess || m_session.isEmpty()) {
        m_session.clear();
        fail(QStringLiteral("the desktop refused a shortcut session"));
        return;
    }
    // A later start finds what the member confirmed the first time.
    list();
}

void PortalShortcut::list()
{
    const QString token = newToken();
    QDBusMessage call =
        QDBusMessage::createMethodCall(portalService, portalPath, shortcutsInterface, QStringLiteral("ListShortcuts"));
    call << QVariant::fromValue(QDBusObjectPath(m_session)) << QVariantMap{{QStringLiteral("handle_token"), token}};
    sendRequest(call, token, SLOT(onListed(uint, QVariantMap)));
}

void PortalShortcut::onListed(uint response, const QVariantMap &results)
{
    stopExpecting();
    if (m_state != State::starting)
        return;
    if (response == responseSuccess && takeTrigger(results.value(QStringLiteral("shortcuts")).value<QDBusArgument>())) {
        settle(QStringLiteral("already known to the desktop"));
        return;
    }
    // Bound only when missing: desktops open their shortcut settings, or ask
    // the member, on every bind.
    if (m_bindSent) {
        fail(QStringLiteral("the desktop did not bind the shortcut"));
        return;
    }
    bind();
}

void PortalShortcut::bind()
{
    m_bindSent = true;
    const QString token = newToken();
    QDBusMessage call =
        QDBusMessage::createMethodCall(portalService, portalPath, shortcutsInterface, QStringLiteral("BindShortcuts"));
    call << QVariant::fromValue(QDBusObjectPath(m_session)) << shortcutList()
         << QString() // no parent window: the tray app may have none on screen
         << QVariantMap{{QStringLiteral("handle_token"), token}};
    sendRequest(call, token, SLOT(onBound(uint, QVariantMap)));
}

void PortalShortcut::onBound(uint response, const QVariantMap &results)
{
    stopExpecting();
    if (m_state != State::starting)
        return;
    if (response != responseSuccess) {
        fail(response == 1 ? QStringLiteral("the member declined the shortcut")
                           : QStringLiteral("the desktop refused the shortcut"));
        return;
    }
    if (takeTrigger(results.value(QStringLiteral("shortcuts")).value<QDBusArgument>())) {
        settle(QStringLiteral("bound"));
        return;
    }
    // An answer without it: the desktop may still have taken it from the
    // session (it then lists it), or not at all.
    list();
}

void PortalShortcut::settle(const QString &how)
{
    m_state = State::bound;
    qCInfo(lcPortalShortcut).noquote() << "global shortcut" << how << "through the desktop portal:"
                                       << (m_trigger.isEmpty() ? QStringLiteral("no trigger yet") : m_trigger);
    Q_EMIT stateChanged();
}

bool PortalShortcut::takeTrigger(const QDBusArgument &shortcuts)
{
    if (shortcuts.currentType() != QDBusArgument::ArrayType)
        return false;
    const auto entries = qdbus_cast<QList<ShortcutEntry>>(shortcuts);
    for (const ShortcutEntry &entry : entries) {
        if (entry.id == m_id) {
            m_trigger = entry.details.value(QStringLiteral("trigger_description")).toString();
            return true;
        }
    }
    return false;
}

void PortalShortcut::onActivated(const QDBusObjectPath &session, const QString &id, qulonglong,
                                 const QVariantMap &options)
{
    if (m_state != State::bound || session.path() != m_session || id != m_id)
        return;
    Q_EMIT activated(options.value(QStringLiteral("activation_token")).toString());
}

void PortalShortcut::onShortcutsChanged(const QDBusMessage &message)
{
    // The member picked another trigger in the desktop's settings.
    const QList<QVariant> arguments = message.arguments();
    if (arguments.size() < 2 || arguments.at(0).value<QDBusObjectPath>().path() != m_session
        || m_state != State::bound)
        return;
    const QString before = m_trigger;
    if (!takeTrigger(arguments.at(1).value<QDBusArgument>()))
        m_trigger.clear(); // taken away in the desktop's settings
    if (m_trigger != before)
        Q_EMIT stateChanged();
}

void PortalShortcut::fail(const QString &why)
{
    if (m_state == State::unavailable)
        return;
    stopExpecting();
    m_state = State::unavailable;
    m_failure = why;
    Q_EMIT stateChanged();
}
