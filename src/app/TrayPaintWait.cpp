#include "TrayPaintWait.h"

#include <QApplication>
#include <QEvent>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>

void TrayPaintWait::start(QSystemTrayIcon *tray, int capMs, std::function<void()> done)
{
    QWidget *icon = tray && tray->isVisible() ? iconWidget() : nullptr;
    if (!icon) {
        QTimer::singleShot(0, qApp, std::move(done));
        return;
    }
    new TrayPaintWait(icon, capMs, std::move(done));
}

QWidget *TrayPaintWait::iconWidget()
{
    const auto windows = QApplication::topLevelWidgets();
    for (QWidget *w : windows)
        if (w->objectName() == QLatin1String("QSystemTrayIconSys"))
            return w;
    return nullptr;
}

TrayPaintWait::TrayPaintWait(QWidget *icon, int capMs, std::function<void()> done)
    : QObject(qApp), m_done(std::move(done))
{
    icon->installEventFilter(this);
    // Docking depends on the tray host answering; a host that never maps the
    // icon must not hold the rest of start-up.
    QTimer::singleShot(capMs, this, &TrayPaintWait::finish);
    // The icon going away before it was drawn ends the wait too.
    connect(icon, &QObject::destroyed, this, &TrayPaintWait::finish);
}

bool TrayPaintWait::eventFilter(QObject *watched, QEvent *event)
{
    // The paint is delivered after this filter returns; the callback waits
    // for the next turn, after the frame has gone out.
    if (event->type() == QEvent::Paint) {
        watched->removeEventFilter(this);
        QTimer::singleShot(0, this, &TrayPaintWait::finish);
    }
    return false;
}

void TrayPaintWait::finish()
{
    if (!m_done)
        return;
    const auto done = std::move(m_done);
    m_done = nullptr;
    deleteLater();
    done();
}
