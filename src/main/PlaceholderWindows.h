#pragma once

class QWidget;
class Session;

// The windows whose full content is built elsewhere: plain stand-ins with the
// right ids, titles, sizes and menus, so the shell can open and close them.
namespace PlaceholderWindows {

QWidget *makeSignIn(Session *session);
QWidget *makeMain(Session *session);
QWidget *makeSettings(Session *session);

} // namespace PlaceholderWindows
