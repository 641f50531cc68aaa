/*
 * Keeps the tray icon in step with the task store, the inbox and sign-in: each change in them
 * reruns refresh, which works out the symbol and count and redraws only when that pair differs
 * from the last one drawn. A single click or a middle click toggles the popover, a double click
 * opens the main window, and the context menu offers both. The popover is made on first use and
 * deleted in the destructor. appear must run once the label exists: it shows the icon or opens the
 * main window, gives the notifier its click callback and starts the window policy.
 */
#include "MenuBarLabel.h"

#include "AuthService.h"
#include "DesktopNotifier.h"
#include "MenuBarPopover.h"
#include "MessageStore.h"
#include "Session.h"
#include "TaskStore.h"
#include "WindowIds.h"
#include "WindowPolicy.h"
#include "WindowRouter.h"

#include <QApplication>
#include <QMenu>

MenuBarLabel::MenuBarLabel(const AppEnvironment &environment, DesktopNotifier *notifier, QObject *parent)
    : QObject(parent), m_environment(environment), m_notifier(notifier), m_tray(new QSystemTrayIcon(this))
{
    // Each store is optional; one that is missing is simply not followed, and symbol and count
    // treat it as zero messages, zero overdue or no count.
    if (TaskStore *tasks = environment.tasks) {
        connect(tasks, &TaskStore::openChanged, this, &MenuBarLabel::refresh);
        connect(tasks, &TaskStore::loadedChanged, this, &MenuBarLabel::refresh);
    }
    if (MessageStore *inbox = environment.inbox)
        connect(inbox, &MessageStore::messagesChanged, this, &MenuBarLabel::refresh);
    if (AuthService *auth = environment.auth) {
        connect(auth, &AuthService::userChanged, this, &MenuBarLabel::refresh);
        connect(auth, &AuthService::mockChanged, this, &MenuBarLabel::refresh);
    }
    // The policy follows the session's view of the member (resolved, signed in).
    m_windowPolicy = new WindowPolicy(environment.session->auth(), environment.router, this);
    // The menu has no parent and the label is not a widget, so the unique_ptr is its owner.
    m_trayMenu = std::make_unique<QMenu>();
    m_trayMenu->addAction(tr("Show &Today"), this, [this] { popover()->showFor(m_tray->geometry()); });
    m_trayMenu->addAction(tr("&Open Mirvon"), this, &MenuBarLabel::openMainWindow);
    m_tray->setContextMenu(m_trayMenu.get());
    connect(m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::MiddleClick)
            togglePopover();
        else if (reason == QSystemTrayIcon::DoubleClick)
            openMainWindow();
    });
    // m_drawn starts empty, so this first call always sets the icon and tooltip.
    refresh();
}

MenuBarLabel::~MenuBarLabel()
{
    // The popover is made without a parent and so is deleted here; if it is already gone the
    // QPointer is null and nothing is deleted.
    delete m_popover;
}

void MenuBarLabel::appear()
{
    // With no tray there would be no icon to click, so the main window is opened instead.
    if (QSystemTrayIcon::isSystemTrayAvailable())
        m_tray->show();
    else
        m_environment.router->open(WindowIds::mainWindow);
    registerOpenMain();
    m_windowPolicy->appear();
}

StatusIcon::Symbol MenuBarLabel::symbol() const
{
    const int messages = m_environment.inbox ? int(m_environment.inbox->messages().size()) : 0;
    const int overdue = m_environment.tasks ? m_environment.tasks->overdueCount() : 0;
    return StatusIcon::symbolFor(messages, overdue);
}

std::optional<int> MenuBarLabel::count() const
{
    const TaskStore *tasks = m_environment.tasks;
    if (!tasks)
        return std::nullopt;
    const bool signedIn = m_environment.auth && m_environment.auth->isSignedIn();
    return StatusIcon::countFor(signedIn, tasks->loaded(), tasks->overdueCount(), tasks->todayCount());
}

void MenuBarLabel::refresh()
{
    const auto now = std::make_pair(symbol(), count());
    // An unchanged pair skips resetting the icon and tooltip and emits no iconChanged.
    if (m_drawn == now)
        return;
    m_drawn = now;
    m_tray->setIcon(StatusIcon::icon(now.first, now.second));
    // The tooltip text is escaped so it is shown as plain text wherever the tray renders tooltips
    // as rich text.
    m_tray->setToolTip(StatusIcon::describe(now.first, now.second).toHtmlEscaped());
    Q_EMIT iconChanged(now.first, now.second);
}

MenuBarPopover *MenuBarLabel::popover()
{
    if (!m_popover) {
        m_popover = new MenuBarPopover(m_environment);
        connect(m_popover, &MenuBarPopover::checkForUpdatesRequested, this, &MenuBarLabel::checkForUpdatesRequested);
        // A quit asked for in the popover ends the application directly.
        connect(m_popover, &MenuBarPopover::quitRequested, qApp, &QApplication::quit);
    }
    return m_popover;
}

void MenuBarLabel::togglePopover()
{
    // Some trays do not say where the icon is: the popover then goes to the pointer.
    popover()->toggleFor(m_tray->geometry());
}

void MenuBarLabel::registerOpenMain()
{
    // The notifier may keep the callback after the label is destroyed; the guard makes a late
    // click do nothing.
    QPointer<MenuBarLabel> self(this);
    m_notifier->setOpenMain([self] {
        if (self)
            self->openMainWindow();
    });
}

void MenuBarLabel::openMainWindow()
{
    m_environment.router->open(WindowIds::mainWindow, true);
}
