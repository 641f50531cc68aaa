#include "MenuBarLabel.h"

#include "MenuBarPopover.h"
#include "DesktopNotifier.h"
#include "Session.h"
#include "WindowIds.h"
#include "WindowPolicy.h"
#include "WindowRouter.h"

#include <QApplication>
#include <QCursor>

MenuBarLabel::MenuBarLabel(const AppEnvironment &environment, DesktopNotifier *notifier, QObject *parent)
    : QObject(parent), m_environment(environment), m_notifier(notifier), m_tray(new QSystemTrayIcon(this))
{
    Session *session = environment.session;
    AuthPort *auth = session->auth();
    connect(session->tasks(), &TaskPort::changed, this, &MenuBarLabel::refresh);
    connect(session->inbox(), &MessagePort::changed, this, &MenuBarLabel::refresh);
    connect(auth, &AuthPort::userChanged, this, &MenuBarLabel::refresh);
    connect(auth, &AuthPort::mockChanged, this, &MenuBarLabel::refresh);
    m_windowPolicy = new WindowPolicy(auth, environment.router, this);
    connect(m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::MiddleClick)
            togglePopover();
        else if (reason == QSystemTrayIcon::DoubleClick)
            openMainWindow();
    });
    refresh();
}

MenuBarLabel::~MenuBarLabel()
{
    delete m_popover;
}

void MenuBarLabel::appear()
{
    if (QSystemTrayIcon::isSystemTrayAvailable())
        m_tray->show();
    else
        m_environment.router->open(WindowIds::mainWindow);
    registerOpenMain();
    m_windowPolicy->appear();
}

StatusIcon::Symbol MenuBarLabel::symbol() const
{
    Session *session = m_environment.session;
    return StatusIcon::symbolFor(session->inbox()->messageCount(), session->tasks()->overdueCount());
}

std::optional<int> MenuBarLabel::count() const
{
    TaskPort *tasks = m_environment.session->tasks();
    return StatusIcon::countFor(m_environment.session->auth()->isSignedIn(), tasks->loaded(), tasks->overdueCount(),
                                tasks->todayCount());
}

void MenuBarLabel::refresh()
{
    const auto now = std::make_pair(symbol(), count());
    if (m_drawn == now)
        return;
    m_drawn = now;
    m_tray->setIcon(QIcon(StatusIcon::render(now.first, now.second)));
    m_tray->setToolTip(StatusIcon::describe(now.first, now.second).toHtmlEscaped());
    Q_EMIT iconChanged(now.first, now.second);
}

MenuBarPopover *MenuBarLabel::popover()
{
    if (!m_popover) {
        m_popover = new MenuBarPopover(m_environment);
        connect(m_popover, &MenuBarPopover::openMainRequested, this, &MenuBarLabel::openMainWindow);
        connect(m_popover, &MenuBarPopover::checkForUpdatesRequested, this, &MenuBarLabel::checkForUpdatesRequested);
        connect(m_popover, &MenuBarPopover::quitRequested, qApp, &QApplication::quit);
    }
    return m_popover;
}

void MenuBarLabel::togglePopover()
{
    MenuBarPopover *p = popover();
    if (p->isVisible()) {
        p->hide();
        return;
    }
    QRect icon = m_tray->geometry();
    if (!icon.isValid()) // some trays do not say where the icon is
        icon = QRect(QCursor::pos(), QSize(1, 1));
    p->showUnder(icon);
}

void MenuBarLabel::registerOpenMain()
{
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
