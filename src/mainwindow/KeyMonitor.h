#pragma once

#include "Key.h"

#include <QObject>

#include <functional>

class QWidget;

// Turns the application's key presses into the main window's commands while
// it lives: a press in the active window, when that window passes the
// activity test, goes to the handler as a Key and is swallowed when the
// handler takes it. An editable text field with the focus keeps every key but
// Ctrl+N and Ctrl+K, so typing never moves the selection. Those two are also
// the Tasks menu's shortcuts: the monitor claims them before the menu sees
// them, so one press makes one request.
class KeyMonitor : public QObject
{
    Q_OBJECT

public:
    using ActiveTest = std::function<bool(const QWidget *window)>;
    using Handler = std::function<bool(Key key)>;

    KeyMonitor(ActiveTest isActive, Handler handler, QObject *parent = nullptr);
    ~KeyMonitor() override;

    // The main window, or a window whose parent window is it (its sheet):
    // told apart by the main window's title.
    static bool isMainWindow(const QWidget *window);
    // A text field, text editor, spin box or editable combo box that takes typing.
    static bool isEditableText(const QWidget *widget);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    ActiveTest isActive_;
    Handler handler_;
};
