#pragma once

#include <QObject>

class MenuBarLabel;
class Session;

// The app's scenes: the tray extra with its popover, the "signin", "main" and
// "settings" windows (opened by id through the window router) and the menus.
namespace MirvonApp {

// Registers the windows and makes the tray label (not yet shown).
MenuBarLabel *buildScenes(Session *session, QObject *owner);

} // namespace MirvonApp
