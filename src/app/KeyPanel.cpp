#include "KeyPanel.h"

#include "Compositor.h"
#include "Theme.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWindow>

namespace {

// A Wayland compositor places and stacks windows itself: there the panel is
// a dialog, which tiling compositors float (with its fixed size); elsewhere a
// tool window above the others.
Qt::WindowFlags panelFlags()
{
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        return Qt::Dialog | Qt::FramelessWindowHint;
    return Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint;
}

} // namespace

KeyPanel::KeyPanel(QWidget *parent)
    : QWidget(parent, panelFlags())
{
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowTitle(QStringLiteral("Quick Add"));
}

void KeyPanel::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() != QEvent::ActivationChange)
        return;
    // Only a panel that had the focus can lose it.
    if (isActiveWindow()) {
        m_wasActive = true;
    } else if (m_wasActive) {
        m_wasActive = false;
        if (onLostKey)
            onLostKey();
    }
}

void KeyPanel::hideEvent(QHideEvent *event)
{
    // A loss of focus reported late, after the panel was shown again but
    // before it got the focus back, belongs to the earlier showing.
    m_wasActive = false;
    QWidget::hideEvent(event);
}

void KeyPanel::showEvent(QShowEvent *event)
{
    // Asked on every show: a compositor may have started or stopped since.
    updateMask();
    QWidget::showEvent(event);
}

void KeyPanel::resizeEvent(QResizeEvent *event)
{
    updateMask();
    QWidget::resizeEvent(event);
}

void KeyPanel::updateMask()
{
    if (Compositor::isRunning()) {
        clearMask();
        return;
    }
    QPainterPath outline;
    outline.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    setMask(QRegion(outline.toFillPolygon().toPolygon()));
}

void KeyPanel::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        if (onLostKey)
            onLostKey();
        return;
    }
    QWidget::keyPressEvent(event);
}

void KeyPanel::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        // The window manager or compositor moves it (a Wayland client cannot
        // move its own window); where none can, it moves itself.
        m_dragging = !(windowHandle() && windowHandle()->startSystemMove());
        m_dragOffset = event->globalPosition().toPoint() - frameGeometry().topLeft();
    }
    QWidget::mousePressEvent(event);
}

void KeyPanel::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dragging && (event->buttons() & Qt::LeftButton))
        move(event->globalPosition().toPoint() - m_dragOffset);
    else
        m_dragging = false;
    QWidget::mouseMoveEvent(event);
}

void KeyPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Without a compositor the mask cuts the corners, and a pixel it keeps
    // that the rounded fill only partly covers would show black: the whole
    // masked shape is filled first.
    if (!mask().isEmpty())
        painter.fillRect(rect(), Theme::surface());
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Theme::border(), 1));
    painter.setBrush(Theme::surface());
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius, cornerRadius);
}
