#pragma once

#include "AppEnvironment.h"

#include <QElapsedTimer>
#include <QRect>
#include <QWidget>

class MenuBarView;
class QScreen;

// The window that drops down from the tray icon with the menu-bar view in it:
// frameless, off the taskbar, centred on the icon (below it when the icon is
// in the upper half of the screen, above it otherwise), with an edge and, where
// a compositor runs, a soft shadow and rounded corners (a mask rounds them
// where none runs). It goes away on Esc, when the member clicks elsewhere or
// the app loses activation, but not for its own menus, context menus or
// tooltips.
class MenuBarPopover : public QWidget
{
    Q_OBJECT

public:
    // Between the icon and the panel.
    static constexpr int gap = 4;
    // Room for the shadow around the panel when it can be drawn.
    static constexpr int shadowMargin = 12;
    static constexpr int cornerRadius = 10;
    // A tray click this soon after an outside click closed the popover is
    // that same click, reported once more by the tray: it does not reopen it.
    static constexpr int closingClickMs = 350;

    explicit MenuBarPopover(const AppEnvironment &environment, QWidget *parent = nullptr);

    MenuBarView *view() const { return m_view; }
    // Whether the shadow and rounded corners are drawn with transparency.
    bool composited() const { return m_composited; }

    // Where the panel's top-left corner goes: centred on the icon (on a point
    // at the cursor when the tray says nothing of where its icon is), below
    // an icon in the upper half of the screen and above one in the lower
    // half, inside the screen's available area.
    static QPoint placement(const QRect &iconGeometry, const QPoint &cursor, const QSize &panelSize,
                            const QRect &screen);

    // Shows it for the icon: placed, raised, the quick-add field focused and
    // every part worked out afresh.
    void showFor(const QRect &iconGeometry);
    // A tray click: hides it when shown, else shows it, unless the click is
    // the one that just closed it.
    void toggleFor(const QRect &iconGeometry);

Q_SIGNALS:
    void checkForUpdatesRequested();
    void quitRequested();

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void place();
    // The screen the icon is on (the pointer's, when the tray does not say).
    static QScreen *screenFor(const QRect &iconGeometry);
    // Hides it unless the app's active window or popup is its own.
    void hideUnlessOwnWindowActive();
    QRect panelRect() const;

    MenuBarView *m_view;
    bool m_composited;
    bool m_hidingOnPurpose = false;
    QElapsedTimer m_closedByOutside;
    QRect m_iconGeometry;
};
