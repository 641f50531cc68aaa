#include "KeyMonitor.h"

#include "Segmented.h"

#include <QAbstractButton>
#include <QAbstractSlider>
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

bool KeyMonitor::isMainWindow(const QWidget *window, const QWidget *main)
{
    if (!window || !main)
        return false;
    if (window == main)
        return true;
    const QWidget *parent = window->parentWidget();
    return parent && parent->window() == main;
}

KeyMonitor::FocusKind KeyMonitor::focusKind(const QWidget *focus)
{
    if (!focus)
        return FocusKind::window;
    if (const auto *line = qobject_cast<const QLineEdit *>(focus))
        return line->isReadOnly() ? FocusKind::window : FocusKind::text;
    if (const auto *text = qobject_cast<const QTextEdit *>(focus))
        return text->isReadOnly() ? FocusKind::window : FocusKind::text;
    if (const auto *plain = qobject_cast<const QPlainTextEdit *>(focus))
        return plain->isReadOnly() ? FocusKind::window : FocusKind::text;
    if (const auto *spin = qobject_cast<const QAbstractSpinBox *>(focus))
        return spin->isReadOnly() ? FocusKind::control : FocusKind::text;
    if (const auto *combo = qobject_cast<const QComboBox *>(focus))
        return combo->isEditable() ? FocusKind::text : FocusKind::control;
    if (qobject_cast<const QAbstractButton *>(focus) || qobject_cast<const QAbstractSlider *>(focus))
        return FocusKind::control;
    // A segmented control or one of its segments.
    for (const QWidget *w = focus; w && !w->isWindow(); w = w->parentWidget())
        if (qobject_cast<const Segmented *>(w))
            return FocusKind::control;
    return FocusKind::window;
}

bool KeyMonitor::reachesHandler(Key key, const QWidget *focus)
{
    return key == Key::cmdN || key == Key::cmdK || focusKind(focus) == FocusKind::window;
}

bool KeyMonitor::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if ((type != QEvent::KeyPress && type != QEvent::ShortcutOverride) || !watched->isWidgetType())
        return false;
    const auto key = Key::fromEvent(*static_cast<QKeyEvent *>(event));
    if (!key)
        return false;
    // Only the window that receives keys counts: the active popup while one
    // is up (Qt keeps another window active under a tray popover on X11, and
    // sends the shortcut check to that window's focus), else the active window.
    QWidget *window = static_cast<QWidget *>(watched)->window();
    QWidget *popup = QApplication::activePopupWidget();
    if (window != (popup ? popup : QApplication::activeWindow()) || !isActive_(window))
        return false;
    // A press travels from the focus widget up to its window, through this
    // filter at every stop: act at the first one only.
    QWidget *focus = window->focusWidget();
    if (watched != (focus ? focus : window))
        return false;
    if (!reachesHandler(*key, focus))
        return false;
    if (type == QEvent::ShortcutOverride) {
        // Claimed, the press arrives as a key press instead of running the
        // Tasks menu's shortcut as well.
        if (*key != Key::cmdN && *key != Key::cmdK)
            return false;
        event->accept();
        return true;
    }
    return handler_(*key);
}
