#include "AppDelegate.h"

#include "AppConfig.h"
#include "DockPolicy.h"
#include "FirestoreAuthBridge.h"
#include "SessionAdapters.h"
#include "Theme.h"
#include "DesktopNotifier.h"
#include "Session.h"
#include "Updater.h"

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>


namespace {
AppDelegate *g_shared = nullptr;
}

std::function<void()> AppDelegate::registerTokenProvider = [] { FirestoreAuthBridge::registerProvider(); };

std::function<Session *()> AppDelegate::sessionFactory = [] {
    return new Session(SessionAdapters::make(), &DesktopNotifier::instance());
};

AppDelegate::AppDelegate()
{
    g_shared = this;
    // The auth bridge registers its token provider here, before the database
    // client reads the configuration: the client collects providers then.
    if (registerTokenProvider)
        registerTokenProvider();
    AppConfig::current();
    DesktopNotifier::instance();
    Updater::shared();
}

AppDelegate *AppDelegate::shared()
{
    return g_shared;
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
    // The light appearance, whatever the desktop's colour scheme.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setPalette(QApplication::style()->standardPalette());
    Theme::registerFonts();
    Theme::applyToApplication();
    DockPolicy::shared().update();
    DockPolicy::shared().watchApplication();
    Session *s = session();
    // The quick-add panel and its hot key are set up here once they exist.
    s->start();
}
