#pragma once

#include "AppEnvironment.h"
#include "StatusIcon.h"

#include <QObject>
#include <QPointer>
#include <QSystemTrayIcon>

#include <memory>

#include <optional>

class DesktopNotifier;
class QMenu;
class MenuBarPopover;
class WindowPolicy;

// The app's presence in the panel: the tray icon with its symbol and count, a
// click dropping down the popover. It also runs the app's window policy (the
// first window, sign-in on sign-out) and hands the notifier the action a
// notification click runs.
class MenuBarLabel : public QObject
{
    Q_OBJECT
public:
    MenuBarLabel(const AppEnvironment &environment, DesktopNotifier *notifier, QObject *parent = nullptr);
    ~MenuBarLabel() override;

    // Shows the icon (or, with no tray on this desktop, opens the main
    // window so the app is never out of reach) and runs the label's
    // first-appearance duties.
    void appear();

    StatusIcon::Symbol symbol() const;
    std::optional<int> count() const;
    QSystemTrayIcon *trayIcon() const { return m_tray; }
    // The icon's menu: desktops open it from the keyboard, where a click on
    // the icon is out of reach.
    QMenu *trayMenu() const { return m_trayMenu.get(); }
    MenuBarPopover *popover();

    // Opens "main" and brings the app forward.
    void openMainWindow();
    void togglePopover();

Q_SIGNALS:
    void iconChanged(StatusIcon::Symbol symbol, std::optional<int> count);
    void checkForUpdatesRequested();

private:
    void registerOpenMain();
    void refresh();

    AppEnvironment m_environment;
    DesktopNotifier *m_notifier;
    QSystemTrayIcon *m_tray;
    std::unique_ptr<QMenu> m_trayMenu;
    WindowPolicy *m_windowPolicy;
    QPointer<MenuBarPopover> m_popover;
    std::optional<std::pair<StatusIcon::Symbol, std::optional<int>>> m_drawn;
};
