/*
 * Hosts popover content in a frameless Qt::Popup window sized to that content. It is placed
 * against its anchor through PopupPlacement with a 6-pixel gap. Every hide is reported as
 * dismissed().
 */
#include "PopoverWindow.h"

#include "PopupPlacement.h"
#include "Theme.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

namespace {
constexpr int gap = 6;
}

PopoverWindow::PopoverWindow(QWidget *anchor)
    : QWidget(anchor, Qt::Popup | Qt::FramelessWindowHint), m_anchor(anchor), m_content(new QVBoxLayout(this))
{
    setFont(Theme::bodyFont());
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Theme::surface());
    palette.setColor(QPalette::WindowText, Theme::ink());
    setPalette(palette);
    // The 1-pixel margins leave room for the border drawn in paintEvent; the fixed-size constraint
    // makes the window follow its content's size.
    m_content->setContentsMargins(1, 1, 1, 1);
    m_content->setSpacing(0);
    m_content->setSizeConstraint(QLayout::SetFixedSize);
}

QPoint PopoverWindow::placedBelow(const QRect &anchor, const QSize &size, const QRect &screen)
{
    const auto side = PopupPlacement::sideWithRoom(anchor, size, screen, gap);
    return PopupPlacement::centredOn(anchor, size, screen, side, gap);
}

void PopoverWindow::open()
{
    // The layout is activated and the window resized first, so placement uses the current content
    // size.
    m_content->activate();
    adjustSize();
    const QRect anchor(m_anchor->mapToGlobal(QPoint(0, 0)), m_anchor->size());
    QScreen *screen = m_anchor->screen() ? m_anchor->screen() : QGuiApplication::primaryScreen();
    move(placedBelow(anchor, size(), screen->availableGeometry()));
    show();
    raise();
    activateWindow();
}

void PopoverWindow::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    Q_EMIT dismissed();
}

void PopoverWindow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Theme::surface());
    p.setPen(QPen(Theme::border(), 1));
    p.setBrush(Qt::NoBrush);
    // Inset half a pixel so the 1-pixel border falls on whole pixels at the window's edge.
    p.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}
