#include "MirvonApp.h"

#include "AppCommands.h"
#include "MenuBarLabel.h"
#include "DesktopNotifier.h"
#include "PlaceholderWindows.h"
#include "Session.h"
#include "SessionAdapters.h"
#include "SessionEnvironment.h"
#include "SignInWindow.h"
#include "WindowRouter.h"

namespace MirvonApp {

MenuBarLabel *buildScenes(Session *session, QObject *owner)
{
    WindowRouter &router = WindowRouter::shared();
    router.registerWindow(QStringLiteral("signin"), [session]() -> QWidget * {
        // The real form needs the real sign-in service; stand-ins get the placeholder.
        auto *auth = dynamic_cast<AuthServicePort *>(session->auth());
        if (!auth)
            return PlaceholderWindows::makeSignIn(session);
        auto *window = new SignInWindow(*auth->store(), [](const QString &id) { WindowRouter::shared().dismiss(id); });
        return withSessionEnvironment(window, session);
    });
    router.registerWindow(QStringLiteral("main"), [session] { return PlaceholderWindows::makeMain(session); });
    router.registerWindow(QStringLiteral("settings"), [session] { return PlaceholderWindows::makeSettings(session); });
    auto *label = new MenuBarLabel(session, &router, session->notifier(), owner);
    QObject::connect(label, &MenuBarLabel::checkForUpdatesRequested, [] { AppCommands::checkForUpdates(); });
    return label;
}

} // namespace MirvonApp
