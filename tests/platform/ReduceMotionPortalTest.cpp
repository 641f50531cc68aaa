// Reduce Motion read from the desktop portal's settings on a private session
// bus started by the test, with a stand-in portal serving the two keys.
#include "PrivateBus.h"
#include "ReduceMotion.h"

#include <QDBusConnection>
#include <QDBusVariant>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class FakePortal : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public:
    bool enableAnimations = true;
    uint reducedMotion = 0;

    void change(const QString &ns, const QString &key, const QVariant &value)
    {
        Q_EMIT SettingChanged(ns, key, QDBusVariant(value));
    }

public Q_SLOTS:
    // Read() answers the value wrapped in a second variant.
    QDBusVariant Read(const QString &ns, const QString &key)
    {
        QVariant value;
        if (ns == QLatin1String("org.gnome.desktop.interface") && key == QLatin1String("enable-animations"))
            value = enableAnimations;
        else if (ns == QLatin1String("org.freedesktop.appearance") && key == QLatin1String("reduced-motion"))
            value = reducedMotion;
        return QDBusVariant(QVariant::fromValue(QDBusVariant(value)));
    }

Q_SIGNALS:
    void SettingChanged(const QString &ns, const QString &key, const QDBusVariant &value);
};

class ReduceMotionPortal : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QString failure = bus.start();
        ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
        address = bus.address();
        qputenv("DBUS_SESSION_BUS_ADDRESS", address.toUtf8());
        ReduceMotion::setOverride(std::nullopt);
    }

    void startPortal()
    {
        QDBusConnection service = QDBusConnection::connectToBus(address, QStringLiteral("portal"));
        ASSERT_TRUE(service.isConnected());
        ASSERT_TRUE(service.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), &portal,
                                           QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals));
        ASSERT_TRUE(service.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));
    }
    void TearDown() override
    {
        QDBusConnection::disconnectFromBus(QStringLiteral("portal"));
        ReduceMotion::setOverride(true);
    }

    PrivateBus bus;
    QString address;
    FakePortal portal;
};

TEST_F(ReduceMotionPortal, FollowsTheDesktopAnimationSettings)
{
    // No portal on the bus: motion stays on.
    ReduceMotion::reloadFromDesktop();
    QTest::qWait(200);
    EXPECT_FALSE(ReduceMotion::isOn());

    startPortal();
    portal.enableAnimations = false;
    ReduceMotion::reloadFromDesktop();
    EXPECT_TRUE(QTest::qWaitFor([] { return ReduceMotion::isOn(); }, 10000)) << "animations off was not read";

    // Turned back on while running: the next animation sees it.
    portal.change(QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("enable-animations"), true);
    EXPECT_TRUE(QTest::qWaitFor([] { return !ReduceMotion::isOn(); }, 10000));

    portal.change(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("reduced-motion"), 1u);
    EXPECT_TRUE(QTest::qWaitFor([] { return ReduceMotion::isOn(); }, 10000));

    // A pinned value wins over the desktop until it is lifted.
    ReduceMotion::setOverride(false);
    EXPECT_FALSE(ReduceMotion::isOn());
    ReduceMotion::setOverride(std::nullopt);
    EXPECT_TRUE(ReduceMotion::isOn());
}

} // namespace

#include "ReduceMotionPortalTest.moc"
