#pragma once

#include "Key.h"

#include <QObject>

#include <functional>

class QWidget;

// Turns the application's key presses into the main window's commands while
// it lives. A press counts where it is typed: in the widget it is sent to,
// when that widget's window is the one receiving keys (the active popup while
// one is up, else the active window) and passes the activity test. Then the press goes to the handler as a
// Key and is swallowed when the handler takes it. The focused widget may keep
// it first (reachesHandler). Ctrl+N and Ctrl+K are also the Tasks menu's
// shortcuts: the monitor claims them before the menu sees them, so one press
// makes one request.
class KeyMonitor : public QObject
{
    Q_OBJECT

public:
    using ActiveTest = std::function<bool(const QWidget *window)>;
    using Handler = std::function<bool(Key key)>;

    // What the keyboard focus is on, as far as the window's commands go.
    enum class FocusKind {
        window,  // no widget, or one that takes no key of a command: the task list, a read-only field
        text,    // editable text: a field, an editor, a spin box or combo box that takes typing
        control, // a button, check box, menu row, combo box, spin box, date field or segmented control
    };

    KeyMonitor(ActiveTest isActive, Handler handler, QObject *parent = nullptr);
    ~KeyMonitor() override;

    // `window` is the main window itself, or a window whose parent window is
    // it (its sheet, its draft popover). Windows of their own that only share
    // its title, as the tray popover and the About box do, are not.
    static bool isMainWindow(const QWidget *window, const QWidget *main);
    static FocusKind focusKind(const QWidget *focus);
    // Whether a command key goes to the handler with `focus` holding the
    // keyboard focus: Ctrl+N and Ctrl+K always do; every other key only from
    // the window level, so text keeps its typing and a focused control its
    // Space and Return, and no key pressed on a control writes to a task.
    static bool reachesHandler(Key key, const QWidget *focus);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    ActiveTest isActive_;
    Handler handler_;
};
