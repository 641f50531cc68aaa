#pragma once

// A stand-in for the desktop portal's global shortcuts, for tests on a
// private session bus: the GlobalShortcuts interface with its Request and
// Session objects, answering as the interface's documentation has them.
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QObject>
#include <QTimer>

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

    // What the portal answers: the Response codes and the trigger it reports.
    uint createResponse = 0;
    uint bindResponse = 0;
    QString triggerDescription = QStringLiteral("Super+Q");

    // What it was asked.
    QVariantMap createOptions;
    QString boundSession;
    QList<StandInShortcut> boundShortcuts;
    QString parentWindow;
    QString caller; // unique name of the client
    QString sessionPath;
    FakeSession session;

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
        sessionPath = clientPath(QStringLiteral("session"), options.value(QStringLiteral("session_handle_token")).toString());
        if (createResponse == 0)
            m_connection.registerObject(sessionPath, &session, QDBusConnection::ExportAllSlots);
        const QString request = clientPath(QStringLiteral("request"), options.value(QStringLiteral("handle_token")).toString());
        respond(request, createResponse, {{QStringLiteral("session_handle"), sessionPath}});
        return QDBusObjectPath(request);
    }

    QDBusObjectPath BindShortcuts(const QDBusObjectPath &session, const QList<StandInShortcut> &shortcuts,
                                  const QString &parent, const QVariantMap &options)
    {
        boundSession = session.path();
        boundShortcuts = shortcuts;
        parentWindow = parent;
        QList<StandInShortcut> bound;
        for (const StandInShortcut &shortcut : shortcuts)
            bound.append({shortcut.id,
                          {{QStringLiteral("description"), shortcut.details.value(QStringLiteral("description"))},
                           {QStringLiteral("trigger_description"), triggerDescription}}});
        const QString request = clientPath(QStringLiteral("request"), options.value(QStringLiteral("handle_token")).toString());
        respond(request, bindResponse, {{QStringLiteral("shortcuts"), QVariant::fromValue(bound)}});
        return QDBusObjectPath(request);
    }

Q_SIGNALS:
    void Activated(const QDBusObjectPath &session, const QString &id, qulonglong timestamp, const QVariantMap &options);

private:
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
