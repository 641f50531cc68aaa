#pragma once

#include "AppEnvironment.h"

#include <QLabel>
#include <QWidget>

// The window that drops down from the tray icon. Its content here is a short
// summary and the few actions the app needs while the full popover is built.
class MenuBarPopover : public QWidget
{
    Q_OBJECT
public:
    explicit MenuBarPopover(const AppEnvironment &environment, QWidget *parent = nullptr);

    // Where the window goes: centred under the icon, or above it when the
    // icon sits in the lower half of the screen, always inside the screen.
    static QPoint anchorFor(const QRect &iconGeometry, const QSize &popoverSize, const QRect &screen);

    void showUnder(const QRect &iconGeometry);
    void refresh();

Q_SIGNALS:
    void openMainRequested();
    void checkForUpdatesRequested();
    void quitRequested();

private:
    Session *m_session;
    QLabel *m_summary;
};
