#include "KeyMonitor.h"

#include "MainWindow.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

KeyMonitor::KeyMonitor(ActiveTest isActive, Handler handler, QObject *parent)
    : QObject(parent), isActive_(std::move(isActive)), handler_(std::move(handler))
{
    qApp->installEventFilter(this);
}

KeyMonitor::~KeyMonitor()
{
    qApp->removeEventFilter(this);
}

bool KeyMonitor::isMainWindow(const QWidget *window)
{
    const QString title = QString::fromLatin1(MainWindow::title);
    if (!window)
        return false;
    if (window->windowTitle() == title)
        return true;
    const QWidget *parent = window->parentWidget();
    return parent && parent->window()->windowTitle() == title;
}

bool KeyMonitor::isEditableText(const QWidget *widget)
{
    if (const auto *line = qobject_cast<const QLineEdit *>(widget))
        return !line->isReadOnly();
    if (const auto *text = qobject_cast<const QTextEdit *>(widget))
        return !text->isReadOnly();
    if (const auto *plain = qobject_cast<const QPlainTextEdit *>(widget))
        return !plain->isReadOnly();
    if (const auto *spin = qobject_cast<const QAbstractSpinBox *>(widget))
        return !spin->isReadOnly();
    if (const auto *combo = qobject_cast<const QComboBox *>(widget))
        return combo->isEditable();
    return false;
}

bool KeyMonitor::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if ((type != QEvent::KeyPress && type != QEvent::ShortcutOverride) || !watched->isWidgetType())
        return false;
    const auto key = Key::fromEvent(*static_cast<QKeyEvent *>(event));
    if (!key)
        return false;
    QWidget *window = QApplication::activeWindow();
    if (!window || !isActive_(window))
        return false;
    // A press travels from the focus widget up to its window, through this
    // filter at every stop: act at the first one only.
    QWidget *focus = QApplication::focusWidget();
    if (watched != (focus ? focus : window))
        return false;
    const bool menuCommand = *key == Key::cmdN || *key == Key::cmdK;
    if (!menuCommand && isEditableText(focus))
        return false;
    if (type == QEvent::ShortcutOverride) {
        // Claimed, the press arrives as a key press instead of running the
        // Tasks menu's shortcut as well.
        if (!menuCommand)
            return false;
        event->accept();
        return true;
    }
    return handler_(*key);
}
