#pragma once

#include "UIState.h"

#include <QCoro/QCoroTask>
#include <QObject>

class MenuBarLabel;
class Session;
class QMenu;
class QMenuBar;

// The app's scenes: the tray extra with its popover, the "signin", "main" and
// "settings" windows (opened by id through the window router) and the menus.
namespace MirvonApp {

inline constexpr auto tasksMenuHint = "↑ ↓ move · Space tick · Enter open · T today · Ctrl+Backspace delete";

// Registers the windows and makes the tray label (not yet shown).
MenuBarLabel *buildScenes(Session *session, QObject *owner);
// The application menu's and the Tasks menu's items, for a window's menu bar.
void addCommands(QMenuBar *bar, Session *session);
// (target, seq + 1) on the session's UI state.
void requestFocus(UIState *ui, UIState::Target target);
// Asks the feed and tells the member what it found.
QCoro::Task<void> checkForUpdates();

} // namespace MirvonApp
