/*
 * Quits the application when the last window closes, unless one of two caller-supplied callbacks
 * reports a way back in: a tray host or a working hot key.
 */
#include "LastWindowPolicy.h"

#include <QGuiApplication>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcLastWindow, "mirvon.app")

LastWindowPolicy::LastWindowPolicy(std::function<bool()> trayAvailable, std::function<bool()> hotKeyWorks,
                                   QObject *parent)
    : QObject(parent)
    , m_trayAvailable(std::move(trayAvailable))
    , m_hotKeyWorks(std::move(hotKeyWorks))
{
    // Emitted whatever quitOnLastWindowClosed says; the tray app keeps that off.
    connect(qGuiApp, &QGuiApplication::lastWindowClosed, this, [this] {
        // Both callbacks are asked at that moment, so availability is current rather than fixed at
        // construction.
        if (keepsRunning())
            return;
        qCInfo(lcLastWindow) << "the last window closed with no tray icon and no hot key to come back by: quitting";
        QCoreApplication::quit();
    });
}

bool LastWindowPolicy::keepsRunning() const
{
    // The hot key is asked only when the tray reports false; both callbacks must be set.
    return m_trayAvailable() || m_hotKeyWorks();
}
