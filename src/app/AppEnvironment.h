#pragma once

#include "SessionStores.h"

#include <QColor>
#include <QFont>

class QWidget;
class Session;
class UIState;
class WindowRouter;

// What every root view of the app is given (the tray label, the popover, the
// windows, the quick-add panel, sheets): the look every view below inherits
// and the real objects it works on. One value, handed down; a view never
// looks an object up anywhere else.
//
//   const AppEnvironment env = AppEnvironment::forSession(session, &WindowRouter::shared());
//   auto *window = withSessionEnvironment(new SettingsWindow(env), env);
//   // ...in any view below it:
//   if (const AppEnvironment *env = AppEnvironment::of(this))
//       env->tasks->toggleToday(task);
//
// The store pointers (auth, orgs, tasks, drafts, inbox, okrs) are the
// session's own objects and live as long as the session; on a session of
// stand-ins (tests of the session and the tray) they are null, and views
// needing one show a stand-in instead.
struct AppEnvironment : SessionStores
{
    Session *session = nullptr;
    UIState *ui = nullptr;
    WindowRouter *router = nullptr;
    QFont bodyFont;
    QColor accent;

    // The session's objects and UI state, the router, the theme's body font
    // and accent.
    static AppEnvironment forSession(Session *session, WindowRouter *router);
    // The environment of the nearest root view above (or at) the widget; none
    // outside every root view.
    static const AppEnvironment *of(const QWidget *widget);
};

// Gives the root view the environment: the body font, the accent as its
// highlight and link colour, and the objects for AppEnvironment::of below it.
// Giving it again replaces the first. Returns the root for chaining.
QWidget *withSessionEnvironment(QWidget *root, const AppEnvironment &environment);
