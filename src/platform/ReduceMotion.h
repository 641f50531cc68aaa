#pragma once

#include <QDBusVariant>
#include <QObject>

#include <optional>

// The desktop's "reduce motion" preference. Read from the XDG desktop portal's
// settings (the GNOME animations switch, or the appearance namespace's reduced
// motion key) when a session bus is there, kept current from the portal's
// change signal; without a portal, motion stays on. Every animation asks
// isOn() at the moment it starts and is instant while it is on.
class ReduceMotion : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool on READ isOn NOTIFY changed)

public:
    static ReduceMotion &shared();
    static bool isOn();

    // Tests pin the setting; nullopt returns to the desktop's value.
    static void setOverride(std::optional<bool> on);
    // Forgets what the desktop said and asks it again (after the session bus
    // changed, or in tests).
    static void reloadFromDesktop();

Q_SIGNALS:
    void changed(bool on);

private Q_SLOTS:
    void applySettingChanged(const QString &nameSpace, const QString &key, const QDBusVariant &value);

private:
    ReduceMotion();
    void connectPortal();
    void applySetting(const QString &nameSpace, const QString &key, const QVariant &value);

    std::optional<bool> override_;
    bool animationsDisabled_ = false; // GNOME: enable-animations false
    bool reducedMotion_ = false;      // appearance: reduced-motion 1
    bool portalTried_ = false;
};
