/*
 * Keeps one process-wide answer to "should motion be reduced", built from a test override or from
 * two desktop settings read through the portal's Settings interface. The instance from shared()
 * contacts the portal lazily on the first isOn() call: it subscribes to SettingChanged and sends
 * two asynchronous Read calls. Each reply and each change signal goes through applySetting, which
 * sets one of two flags and emits changed only when the combined answer flips. reloadFromDesktop
 * drops the subscription and both flags, then asks again.
 */
#include "ReduceMotion.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

namespace {
const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString gnomeNamespace = QStringLiteral("org.gnome.desktop.interface");
const QString gnomeKey = QStringLiteral("enable-animations");
const QString appearanceNamespace = QStringLiteral("org.freedesktop.appearance");
const QString appearanceKey = QStringLiteral("reduced-motion");

// Read() answers a variant wrapped in another variant.
QVariant unwrap(QVariant value)
{
    // Both tests must hold, so a plain bool or uint ends the loop; each QDBusVariant layer is
    // peeled until one remains.
    while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value;
}
} // namespace

ReduceMotion::ReduceMotion() = default;

ReduceMotion &ReduceMotion::shared()
{
    // Never deleted, so it lives until the process exits.
    static ReduceMotion *instance = new ReduceMotion;
    return *instance;
}

bool ReduceMotion::isOn()
{
    ReduceMotion &self = shared();
    // While an override is set it wins outright, and the portal is not contacted at all.
    if (self.override_)
        return *self.override_;
    if (!self.portalTried_)
        self.connectPortal();
    // Either flag turns reduction on. Both start false, so motion stays on until a reply arrives,
    // or for good when there is no portal.
    return self.animationsDisabled_ || self.reducedMotion_;
}

void ReduceMotion::setOverride(std::optional<bool> on)
{
    ReduceMotion &self = shared();
    self.override_ = on;
    // Emits even when the answer did not change.
    Q_EMIT self.changed(isOn());
}

void ReduceMotion::reloadFromDesktop()
{
    ReduceMotion &self = shared();
    // Disconnects only after an earlier connectPortal, so the new subscription below is not
    // doubled. The flags are cleared so old values do not survive a Read that now fails.
    if (self.portalTried_ && QDBusConnection::sessionBus().isConnected())
        QDBusConnection::sessionBus().disconnect(portalService, portalPath, settingsInterface,
                                                 QStringLiteral("SettingChanged"), &self,
                                                 SLOT(applySettingChanged(QString, QString, QDBusVariant)));
    self.animationsDisabled_ = false;
    self.reducedMotion_ = false;
    self.connectPortal();
}

void ReduceMotion::connectPortal()
{
    // Set before the early returns, so isOn() does not retry on every call when there is no bus.
    portalTried_ = true;
    // No bus address: do not let QtDBus start a bus of its own.
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    bus.connect(portalService, portalPath, settingsInterface, QStringLiteral("SettingChanged"), this,
                SLOT(applySettingChanged(QString, QString, QDBusVariant)));
    const std::pair<QString, QString> keys[] = {{gnomeNamespace, gnomeKey}, {appearanceNamespace, appearanceKey}};
    for (const auto &[ns, key] : keys) {
        QDBusMessage call = QDBusMessage::createMethodCall(portalService, portalPath, settingsInterface,
                                                           QStringLiteral("Read"));
        call << ns << key;
        // Each call waits at most 2000 ms; an error reply is ignored and that flag keeps its
        // value.
        auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 2000), this);
        // ns and key are copied because the loop's bindings are gone when the reply arrives; the
        // two replies may come in either order.
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, ns = ns, key = key](QDBusPendingCallWatcher *w) {
            const QDBusPendingReply<QVariant> reply = *w;
            if (!reply.isError())
                applySetting(ns, key, reply.value());
            w->deleteLater();
        });
    }
}

void ReduceMotion::applySettingChanged(const QString &nameSpace, const QString &key, const QDBusVariant &value)
{
    applySetting(nameSpace, key, value.variant());
}

void ReduceMotion::applySetting(const QString &nameSpace, const QString &key, const QVariant &raw)
{
    // Example: enable-animations false sets animationsDisabled_, isOn goes from false to true and
    // changed(true) is emitted. reduced-motion counts only as 1; 0 or 2 clear it.
    const bool before = isOn();
    const QVariant value = unwrap(raw);
    if (nameSpace == gnomeNamespace && key == gnomeKey)
        animationsDisabled_ = !value.toBool();
    else if (nameSpace == appearanceNamespace && key == appearanceKey)
        reducedMotion_ = value.toUInt() == 1;
    else
        return;
    // With an override set, before and after are equal, so nothing is emitted.
    if (isOn() != before)
        Q_EMIT changed(isOn());
}
