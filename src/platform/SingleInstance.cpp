#include "SingleInstance.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>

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

bool SingleInstance::claim()
{
    if (m_primary)
        return true;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    // Export first so a later start never finds the name without the object.
    if (!bus.registerObject(objectPath, this, QDBusConnection::ExportScriptableSlots))
        return false;
    if (!bus.registerService(m_serviceName)) {
        bus.unregisterObject(objectPath);
        return false;
    }
    m_primary = true;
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
    const QDBusMessage reply = bus.call(call, QDBus::Block, handOverTimeoutMs);
    return reply.type() == QDBusMessage::ReplyMessage;
}

void SingleInstance::Activate(const QStringList &arguments)
{
    if (!calledFromDBus() || !callerIsSameUser()) {
        if (calledFromDBus())
            sendErrorReply(QDBusError::AccessDenied, QStringLiteral("Not allowed."));
        return;
    }
    if (!arguments.isEmpty())
        Q_EMIT argumentsReceived(arguments);
    Q_EMIT activationRequested();
}

bool SingleInstance::callerIsSameUser() const
{
    QDBusConnectionInterface *busInterface = connection().interface();
    if (!busInterface)
        return false;
    const QDBusReply<uint> uid = busInterface->serviceUid(message().service());
    return uid.isValid() && uid.value() == ::getuid();
}
