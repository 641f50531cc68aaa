#pragma once

#include "StatusIcon.h"

#include <QObject>
#include <QPointer>
#include <QSystemTrayIcon>

#include <optional>

class MenuBarPopover;
class DesktopNotifier;
class Session;
class WindowRouter;

// The app's presence in the panel: the tray icon with its symbol and count, a
// click dropping down the popover. It also opens the first window once the
// saved session has been read, the sign-in window whenever the member becomes
// signed out, and hands the notifier the action a notification click runs.
class MenuBarLabel : public QObject
{
    Q_OBJECT
public:
    MenuBarLabel(Session *session, WindowRouter *router, DesktopNotifier *notifier, QObject *parent = nullptr);
    ~MenuBarLabel() override;

    // Shows the icon (or, with no tray on this desktop, opens the main
    // window so the app is never out of reach) and runs the label's
    // first-appearance duties.
    void appear();

    StatusIcon::Symbol symbol() const;
    std::optional<int> count() const;
    QSystemTrayIcon *trayIcon() const { return m_tray; }
    MenuBarPopover *popover();

    // Opens "main" and brings the app forward.
    void openMainWindow();
    void togglePopover();

Q_SIGNALS:
    void iconChanged(StatusIcon::Symbol symbol, std::optional<int> count);
    void checkForUpdatesRequested();

private:
    void registerOpenMain();
    void onResolvedChange(bool resolved);
    void onSignedOutChange(bool signedOut);
    void refresh();

    Session *m_session;
    WindowRouter *m_router;
    DesktopNotifier *m_notifier;
    QSystemTrayIcon *m_tray;
    QPointer<MenuBarPopover> m_popover;
    bool m_signedOut = true;
    std::optional<std::pair<StatusIcon::Symbol, std::optional<int>>> m_drawn;
};
