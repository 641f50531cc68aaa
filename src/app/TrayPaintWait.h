#pragma once

#include <QObject>

#include <functional>

class QSystemTrayIcon;
class QWidget;

// Runs a callback once a shown tray icon has been drawn for the first time,
// or after `capMs` when no drawing comes. On X11 without a D-Bus tray, Qt
// draws the icon in its own embedded top-level widget; that widget's first
// paint is the signal. When there is no such widget (a D-Bus tray, where the
// host draws, or no tray at all) nothing of ours will paint: the callback
// runs at once.
class TrayPaintWait : public QObject
{
    Q_OBJECT
public:
    // Call after the icon's show(). The callback runs on a later turn of the
    // event loop, after the paint has been flushed, and exactly once. It waits
    // behind what is queued at normal priority and what that queues in turn:
    // the first snapshot of a cache read during the wait, and the tray count
    // drawn from it.
    static void start(QSystemTrayIcon *tray, int capMs, std::function<void()> done);

    // The widget Qt draws the icon in, if it made one (found by the object
    // name Qt gives it).
    static QWidget *iconWidget();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool event(QEvent *event) override;

private:
    // Without an icon widget nothing is watched: the callback is posted at once.
    TrayPaintWait(QWidget *icon, int capMs, std::function<void()> done);
    void finish();

    std::function<void()> m_done;
    bool m_finished = false;
};
