#include "TrayPaintWait.h"

#include <QApplication>
#include <QEvent>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>

namespace {
const QEvent::Type runEvent = QEvent::Type(QEvent::registerEventType());
}

void TrayPaintWait::start(QSystemTrayIcon *tray, int capMs, std::function<void()> done)
{
    QWidget *icon = tray && tray->isVisible() ? iconWidget() : nullptr;
    auto *wait = new TrayPaintWait(icon, capMs, std::move(done));
    if (!icon)
        wait->finish();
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
    if (!icon)
        return;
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
    if (m_finished)
        return;
    m_finished = true;
    QCoreApplication::postEvent(this, new QEvent(runEvent), Qt::LowEventPriority);
}

bool TrayPaintWait::event(QEvent *event)
{
    if (event->type() != runEvent)
        return QObject::event(event);
    // Events posted while a pass of the queue runs wait for the next pass,
    // even ahead of this one: one more turn lets what the queued work posted
    // (the tray icon's repaint after a first snapshot) go first.
    QTimer::singleShot(0, this, [this] {
        const auto done = std::move(m_done);
        deleteLater();
        done();
    });
    return true;
}
