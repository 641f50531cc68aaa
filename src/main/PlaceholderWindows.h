#pragma once

class QWidget;
struct AppEnvironment;

// The windows whose full content is built elsewhere: plain stand-ins with the
// right ids, titles, sizes and menus, so the shell can open and close them.
namespace PlaceholderWindows {

QWidget *makeSignIn(const AppEnvironment &environment);
QWidget *makeMain(const AppEnvironment &environment);
QWidget *makeSettings(const AppEnvironment &environment);

} // namespace PlaceholderWindows
