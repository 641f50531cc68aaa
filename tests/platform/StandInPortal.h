#pragma once

// A stand-in for the desktop portal's global shortcuts, for tests on a
// private session bus: the GlobalShortcuts interface with its Request and
// Session objects. It answers as the interface's documentation has it, or as
// desktops do that take shortcuts only from CreateSession and answer a bind
// with nothing, or as one that binds nothing at all. Like the desktops, it
// keeps what was registered under the session's token, so that a later
// session with the same token finds it listed.
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QHash>
#include <QObject>
#include <QTimer>

#include <algorithm>

// One element of the interface's a(sa{sv}) shortcut lists. At global scope:
// QtDBus finds a slot's parameter types by their names.
struct StandInShortcut
{
    QString id;
    QVariantMap details;
};

inline QDBusArgument &operator<<(QDBusArgument &argument, const StandInShortcut &shortcut)
{
    argument.beginStructure();
    argument << shortcut.id << shortcut.details;
    argument.endStructure();
    return argument;
}

inline const QDBusArgument &operator>>(const QDBusArgument &argument, StandInShortcut &shortcut)
{
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.details;
    argument.endStructure();
    return argument;
}

Q_DECLARE_METATYPE(StandInShortcut)

namespace StandInPortal {

const QString portalName = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString shortcutsInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");

class FakeSession : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Session")

public:
    bool closed = false;

public Q_SLOTS:
    void Close() { closed = true; }
};

// org.freedesktop.portal.GlobalShortcuts. Each call answers with its Request
// handle at once and with the Request's Response signal afterwards, from the
// path the caller's unique name and handle_token give.
class FakeGlobalShortcuts : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.GlobalShortcuts")

public:
    explicit FakeGlobalShortcuts(QDBusConnection connection) : m_connection(std::move(connection)) {}

    // Where shortcuts get registered, and what a bind answers.
    enum class Registers {
        onBind,          // the bind registers them and answers them
        onCreateSession, // only CreateSession's "shortcuts" option does; a bind answers an empty list
        never,           // nothing is registered; a bind answers an empty list
    };
    Registers registers = Registers::onBind;
    // What the portal answers: the Response codes and the trigger it reports.
    uint createResponse = 0;
    uint bindResponse = 0;
    QString triggerDescription = QStringLiteral("Super+Q");

    // What it was asked.
    int binds = 0; // each would open the desktop's shortcut settings or a dialog
    int lists = 0;
    QVariantMap createOptions;
    QString boundSession;
    QList<StandInShortcut> boundShortcuts;
    QString parentWindow;
    QString caller; // unique name of the client
    QString sessionPath;
    QString sessionToken;
    FakeSession session;
    // Registered shortcuts by session token, across sessions.
    QHash<QString, QList<StandInShortcut>> registered;

    void activate(const QString &shortcutId, const QString &token, const QString &session = {})
    {
        QDBusMessage signal = QDBusMessage::createSignal(portalPath, shortcutsInterface, QStringLiteral("Activated"));
        signal << QVariant::fromValue(QDBusObjectPath(session.isEmpty() ? sessionPath : session)) << shortcutId
               << qulonglong(1234) << QVariantMap{{QStringLiteral("activation_token"), token}};
        m_connection.send(signal);
    }

    void changeTrigger(const QString &description)
    {
        QDBusMessage signal =
            QDBusMessage::createSignal(portalPath, shortcutsInterface, QStringLiteral("ShortcutsChanged"));
        signal << QVariant::fromValue(QDBusObjectPath(sessionPath))
               << QVariant::fromValue(QList<StandInShortcut>{
                      {QStringLiteral("quick-add"),
                       {{QStringLiteral("description"), QStringLiteral("anything")},
                        {QStringLiteral("trigger_description"), description}}}});
        m_connection.send(signal);
    }

public Q_SLOTS:
    QDBusObjectPath CreateSession(const QVariantMap &options)
    {
        createOptions = options;
        caller = message().service();
        sessionToken = options.value(QStringLiteral("session_handle_token")).toString();
        sessionPath = clientPath(QStringLiteral("session"), sessionToken);
        if (registers == Registers::onCreateSession && createResponse == 0)
            remember(qdbus_cast<QList<StandInShortcut>>(options.value(QStringLiteral("shortcuts")).value<QDBusArgument>()));
        if (createResponse == 0)
            m_connection.registerObject(sessionPath, &session, QDBusConnection::ExportAllSlots);
        const QString request = clientPath(QStringLiteral("request"), options.value(QStringLiteral("handle_token")).toString());
        respond(request, createResponse, {{QStringLiteral("session_handle"), sessionPath}});
        return QDBusObjectPath(request);
    }

    QDBusObjectPath BindShortcuts(const QDBusObjectPath &session, const QList<StandInShortcut> &shortcuts,
                                  const QString &parent, const QVariantMap &options)
    {
        ++binds;
        boundSession = session.path();
        boundShortcuts = shortcuts;
        parentWindow = parent;
        QList<StandInShortcut> answer;
        if (registers == Registers::onBind && bindResponse == 0 && session.path() == sessionPath) {
            remember(shortcuts);
            answer = registered.value(sessionToken);
        }
        const QString request = clientPath(QStringLiteral("request"), options.value(QStringLiteral("handle_token")).toString());
        respond(request, bindResponse, {{QStringLiteral("shortcuts"), QVariant::fromValue(answer)}});
        return QDBusObjectPath(request);
    }

    QDBusObjectPath ListShortcuts(const QDBusObjectPath &session, const QVariantMap &options)
    {
        ++lists;
        const QList<StandInShortcut> listed =
            session.path() == sessionPath ? registered.value(sessionToken) : QList<StandInShortcut>();
        const QString request = clientPath(QStringLiteral("request"), options.value(QStringLiteral("handle_token")).toString());
        respond(request, 0, {{QStringLiteral("shortcuts"), QVariant::fromValue(listed)}});
        return QDBusObjectPath(request);
    }

Q_SIGNALS:
    void Activated(const QDBusObjectPath &session, const QString &id, qulonglong timestamp, const QVariantMap &options);

private:
    // What the desktop keeps for the session's token: the shortcuts with the
    // trigger it gave them.
    void remember(const QList<StandInShortcut> &shortcuts)
    {
        QList<StandInShortcut> &kept = registered[sessionToken];
        for (const StandInShortcut &shortcut : shortcuts) {
            if (std::any_of(kept.cbegin(), kept.cend(), [&](const StandInShortcut &k) { return k.id == shortcut.id; }))
                continue;
            kept.append({shortcut.id,
                         {{QStringLiteral("description"), shortcut.details.value(QStringLiteral("description"))},
                          {QStringLiteral("trigger_description"), triggerDescription}}});
        }
    }

    QString clientPath(const QString &kind, const QString &token) const
    {
        QString sender = message().service().mid(1);
        sender.replace(u'.', u'_');
        return portalPath + u'/' + kind + u'/' + sender + u'/' + token;
    }

    // After the method's reply, as a real portal does.
    void respond(const QString &request, uint response, const QVariantMap &results)
    {
        QTimer::singleShot(0, this, [this, request, response, results] {
            QDBusMessage signal = QDBusMessage::createSignal(request, QStringLiteral("org.freedesktop.portal.Request"),
                                                             QStringLiteral("Response"));
            signal << response << results;
            m_connection.send(signal);
        });
    }

    QDBusConnection m_connection;
};

// Another portal interface only: a desktop whose portal has no global shortcuts.
class FakeSettingsOnly : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public Q_SLOTS:
    QDBusVariant Read(const QString &, const QString &) { return QDBusVariant(QVariant(0u)); }
};

// Registers the shortcut list's D-Bus type; once, before the first portal.
inline void registerTypes()
{
    qDBusRegisterMetaType<StandInShortcut>();
    qDBusRegisterMetaType<QList<StandInShortcut>>();
}

} // namespace StandInPortal
