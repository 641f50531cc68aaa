#include "AppDelegate.h"

#include "AppConfig.h"
#include "DockPolicy.h"
#include "FirestoreAuthBridge.h"
#include "SessionAdapters.h"
#include "DesktopNotifier.h"
#include "Session.h"
#include "GlobalHotKey.h"
#include "LastWindowPolicy.h"
#include "QuickAddPanel.h"
#include "QuickAddView.h"
#include "TaskStore.h"
#include "ThemeStyle.h"
#include "Updater.h"

#include <QApplication>
#include <QLoggingCategory>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QStyle>
#include <QTimer>

Q_LOGGING_CATEGORY(lcAppDelegate, "mirvon.app")

std::function<void()> AppDelegate::registerTokenProvider = [] { FirestoreAuthBridge::registerProvider(); };

std::function<Session *()> AppDelegate::sessionFactory = [] {
    return new Session(SessionAdapters::make(), &DesktopNotifier::instance());
};

AppDelegate::AppDelegate()
{
    // The database client asks the registered provider for a token on each
    // call; the bridge is registered before anything can make one.
    if (registerTokenProvider)
        registerTokenProvider();
    AppConfig::current();
    DesktopNotifier::instance();
    Updater::shared();
}

Session *AppDelegate::session()
{
    if (!m_session) {
        m_session = sessionFactory();
        m_session->setParent(this);
    }
    return m_session;
}

void AppDelegate::applicationDidFinishLaunching()
{
    // On the event loop's first turn, after start-up has shown the tray icon
    // and before anything the session queues on creation, such as the saved
    // session being read. Nothing else runs before the icon is drawn: a tray
    // host docks and paints it only when this process answers its events.
    QTimer::singleShot(0, this, [this] { session()->start(); });
}

void AppDelegate::applicationDidShowIcon()
{
    if (m_quickAdd)
        return;
    // The theme's look and its light appearance, whatever the desktop's
    // style and colour scheme.
    QApplication::setStyle(new ThemeStyle);
    QApplication::setPalette(QApplication::style()->standardPalette());
    DockPolicy::shared().update();
    DockPolicy::shared().watchApplication();
    buildQuickAdd(session());
    Q_EMIT launched();
    if (m_quickAddWanted)
        showQuickAdd();
}

void AppDelegate::showQuickAdd()
{
    if (!m_quickAdd) {
        m_quickAddWanted = true;
        return;
    }
    m_quickAddWanted = false;
    if (!m_quickAdd->isShown())
        m_quickAdd->show();
}

void AppDelegate::buildQuickAdd(Session *session)
{
    // The panel writes through the real task store; a session on stand-ins
    // (tests) gets a panel that refuses to add.
    QPointer<TaskStore> tasks = session->stores().tasks;
    QPointer<AuthPort> auth = session->auth();
    m_quickAdd = new QuickAddPanel(
        [this, tasks, auth] {
            auto *view = new QuickAddView(QuickAddView::Context{tasks, [auth] { return auth && auth->isSignedIn(); }});
            connect(view, &QuickAddView::hideRequested, m_quickAdd, &QuickAddPanel::hide);
            return view;
        },
        this);
    m_hotKey = new GlobalHotKey(GlobalHotKey::spaceKeysym, GlobalHotKey::quickAddModifiers, this);
    // The press is handled from the event loop, after the key event is done.
    connect(m_hotKey, &GlobalHotKey::pressed, m_quickAdd,
            [this] { QTimer::singleShot(0, m_quickAdd, &QuickAddPanel::toggle); });
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        qCWarning(lcAppDelegate) << "no system tray on this desktop (no StatusNotifierItem host or XEmbed tray): "
                                    "no tray icon or popover; the run ends with its last window unless the hot key "
                                    "works";
    new LastWindowPolicy([] { return QSystemTrayIcon::isSystemTrayAvailable(); },
                         [hotKey = QPointer<GlobalHotKey>(m_hotKey)] { return hotKey && hotKey->isRegistered(); },
                         this);
}
