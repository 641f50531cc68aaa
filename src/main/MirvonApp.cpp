/*
 * Registers factories for the sign-in, main and settings windows with the shared WindowRouter and
 * builds the menu-bar label. Each factory captures its own copy of the session's environment and
 * builds its window only when the router calls it.
 */
#include "MirvonApp.h"

#include "AppCommands.h"
#include "AppEnvironment.h"
#include "DesktopNotifier.h"
#include "MainWindowView.h"
#include "MenuBarLabel.h"
#include "Session.h"
#include "SettingsView.h"
#include "SignInWindow.h"
#include "UserDefaults.h"
#include "WindowIds.h"
#include "WindowRouter.h"

namespace MirvonApp {

MenuBarLabel *buildScenes(Session *session, QObject *owner)
{
    WindowRouter &router = WindowRouter::shared();
    const AppEnvironment environment = AppEnvironment::forSession(session, &router);
    router.registerWindow(WindowIds::signIn, [environment]() -> QWidget * {
        WindowRouter *router = environment.router;
        // The sign-in window gets a callback that closes a window by id through the router.
        auto *window = new SignInWindow(*environment.auth, [router](const QString &id) { router->dismiss(id); });
        return withSessionEnvironment(window, environment);
    });
    router.registerWindow(WindowIds::mainWindow, [environment]() -> QWidget * {
        return withSessionEnvironment(new MainWindowView(environment), environment);
    });
    router.registerWindow(WindowIds::settings, [environment]() -> QWidget * {
        auto *view = new SettingsView(environment.auth, environment.orgs, &UserDefaults::shared(),
                                      LaunchAtLogin::forThisProgram());
        view->setObjectName(WindowIds::settings);
        // Update requests from settings and from the label both go to
        // AppCommands::checkForUpdates().
        QObject::connect(view, &SettingsView::checkForUpdatesRequested, [] { AppCommands::checkForUpdates(); });
        return withSessionEnvironment(view, environment);
    });
    auto *label = new MenuBarLabel(environment, session->notifier(), owner);
    QObject::connect(label, &MenuBarLabel::checkForUpdatesRequested, [] { AppCommands::checkForUpdates(); });
    return label;
}

} // namespace MirvonApp
