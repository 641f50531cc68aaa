#pragma once

#include "UIState.h"

#include <QCoro/QCoroTask>

class QMenuBar;
struct AppEnvironment;

// The app-wide menu commands a window's menu bar carries: the application
// menu (about, updates, settings, quit) and the Tasks menu, whose items ask
// the main window to focus its composer or its search field.
namespace AppCommands {

inline constexpr auto tasksMenuHint = "↑ ↓ move · Space tick · Enter open · T today · Ctrl+Backspace delete";

// The application menu's and the Tasks menu's items, for a window's menu bar.
void addTo(QMenuBar *bar, const AppEnvironment &environment);
// (target, seq + 1) on the session's UI state.
void requestFocus(UIState *ui, UIState::Target target);
// Asks the feed and tells the member what it found.
QCoro::Task<void> checkForUpdates();

} // namespace AppCommands
