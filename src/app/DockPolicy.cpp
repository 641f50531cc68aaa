/*
 * Decides whether the app counts as a regular application by reducing each top-level widget to
 * WindowFacts and checking them with wantsRegular. watchApplication installs an application-wide
 * event filter. Show, hide, resize and close events on windows queue one deferred update, which
 * stores the verdict in m_lastRegular.
 */
#include "DockPolicy.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

bool DockPolicy::wantsRegular(const QList<WindowFacts> &windows)
{
    // One qualifying window is enough; an empty list gives false.
    for (const WindowFacts &w : windows)
        if (w.visible && !w.panel && w.titled && w.width >= minimumWidth)
            return true;
    return false;
}

DockPolicy::WindowFacts DockPolicy::factsOf(const QWidget *window)
{
    const Qt::WindowType type = window->windowType();
    WindowFacts facts;
    facts.visible = window->isVisible();
    // The "mirvonPanel" property marks a normal window as a panel too.
    facts.panel = type == Qt::Tool || type == Qt::Popup || type == Qt::ToolTip || type == Qt::SplashScreen
                  || window->property("mirvonPanel").toBool();
    // A frameless window or dialog never counts as titled.
    facts.titled = (type == Qt::Window || type == Qt::Dialog) && !(window->windowFlags() & Qt::FramelessWindowHint);
    facts.width = window->frameGeometry().width();
    return facts;
}

DockPolicy &DockPolicy::shared()
{
    static DockPolicy *instance = new DockPolicy;
    return *instance;
}

void DockPolicy::update()
{
    // Cleared first, so window events during this pass queue a fresh update.
    m_updateQueued = false;
    QList<WindowFacts> windows;
    for (const QWidget *w : QApplication::topLevelWidgets())
        windows.append(factsOf(w));
    // On this desktop a regular window shows in the taskbar by itself and
    // panels never do; the app keeps the state for its menus and tray.
    m_lastRegular = wantsRegular(windows);
}

void DockPolicy::watchApplication()
{
    qApp->installEventFilter(this);
}

bool DockPolicy::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::Resize:
    case QEvent::Close:
        // The flag folds a burst of events into a single zero-delay update that runs after they
        // have been handled.
        if (watched->isWidgetType() && static_cast<QWidget *>(watched)->isWindow() && !m_updateQueued) {
            m_updateQueued = true;
            QTimer::singleShot(0, this, &DockPolicy::update);
        }
        break;
    default:
        break;
    }
    // Returning false lets every event reach its target.
    return false;
}
