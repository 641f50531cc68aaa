/*
 * Holds a well-known session-bus name for each user and exports an Activate method at a fixed
 * object path. A later process calls handOver, which blocks until the first one answers. Activate
 * checks the caller's uid and passes the arguments on as signals. The destructor releases the
 * object and the name only when claim succeeded.
 */
#include "SingleInstance.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QRegularExpression>

#include <algorithm>

#include <unistd.h>

namespace {
const QString objectPath = QStringLiteral("/app/mirvon/SingleInstance");
const QString interfaceName = QStringLiteral("app.mirvon.SingleInstance");
constexpr int handOverTimeoutMs = 5000;
}

SingleInstance::SingleInstance(QString serviceName, QObject *parent)
    : QObject(parent)
    , m_serviceName(std::move(serviceName))
{
}

SingleInstance::~SingleInstance()
{
    if (m_primary) {
        QDBusConnection bus = QDBusConnection::sessionBus();
        bus.unregisterObject(objectPath);
        bus.unregisterService(m_serviceName);
    }
}

bool SingleInstance::isValidServiceName(const QString &name)
{
    // Example: "app.example.Name" has three matching elements and passes. "app" alone fails for
    // having one element, "1app.x" fails on the leading digit, and "a..b" fails because the empty
    // element does not match.
    static const QRegularExpression element(QStringLiteral("^[A-Za-z_-][A-Za-z0-9_-]*$"));
    const QStringList elements = name.split(QLatin1Char('.'));
    if (name.size() > 255 || elements.size() < 2)
        return false;
    return std::all_of(elements.cbegin(), elements.cend(),
                       [](const QString &part) { return element.match(part).hasMatch(); });
}

bool SingleInstance::claim()
{
    // Claiming again after success changes nothing.
    if (m_primary)
        return true;
    if (!isValidServiceName(m_serviceName)) {
        m_refusal = Refusal::invalidName;
        return false;
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        m_refusal = Refusal::noBus;
        return false;
    }
    // Export first so a later start never finds the name without the object.
    m_refusal = Refusal::anotherInstance;
    if (!bus.registerObject(objectPath, this, QDBusConnection::ExportScriptableSlots))
        return false;
    if (!bus.registerService(m_serviceName)) {
        // Withdraws the export so a failed claim leaves nothing on the bus.
        bus.unregisterObject(objectPath);
        return false;
    }
    m_primary = true;
    m_refusal = Refusal::none;
    return true;
}

bool SingleInstance::handOver(const QStringList &arguments)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(m_serviceName, objectPath, interfaceName,
                                                       QStringLiteral("Activate"));
    call << arguments;
    // Blocks for at most 5 s. An error reply, such as AccessDenied, no owner or a timeout, returns
    // false.
    const QDBusMessage reply = bus.call(call, QDBus::Block, handOverTimeoutMs);
    return reply.type() == QDBusMessage::ReplyMessage;
}

void SingleInstance::Activate(const QStringList &arguments)
{
    // A direct local call is ignored silently. A bus call from another uid gets AccessDenied, so
    // the caller's handOver returns false.
    if (!calledFromDBus() || !callerIsSameUser()) {
        if (calledFromDBus())
            sendErrorReply(QDBusError::AccessDenied, QStringLiteral("Not allowed."));
        return;
    }
    // An empty argument list only asks to come forward.
    if (!arguments.isEmpty())
        Q_EMIT argumentsReceived(arguments);
    Q_EMIT activationRequested();
}

bool SingleInstance::callerIsSameUser() const
{
    QDBusConnectionInterface *busInterface = connection().interface();
    if (!busInterface)
        return false;
    // The bus reports the uid owning the sender's connection; an invalid reply refuses the call.
    const QDBusReply<uint> uid = busInterface->serviceUid(message().service());
    return uid.isValid() && uid.value() == ::getuid();
}
