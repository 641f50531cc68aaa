#include "MenuBarPopover.h"

#include "Compositor.h"
#include "MenuBarView.h"
#include "Painting.h"
#include "PopupPlacement.h"
#include "Theme.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace {

bool onWayland()
{
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

// A popup where the desktop lets a client place one; where it does not (a
// Wayland compositor places windows itself) a frameless tool window, which
// hides when it loses activation.
Qt::WindowFlags popoverFlags()
{
    return (onWayland() ? Qt::Tool : Qt::Popup) | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint;
}

// Whether `widget` is the popover or lies inside it (its menus are windows
// whose parent chain reaches it).
bool isOwnedBy(const QWidget *widget, const QWidget *popover)
{
    for (const QWidget *w = widget; w; w = w->parentWidget())
        if (w == popover)
            return true;
    return false;
}

} // namespace

MenuBarPopover::MenuBarPopover(const AppEnvironment &environment, QWidget *parent)
    : QWidget(parent, popoverFlags()), m_view(new MenuBarView(environment)), m_composited(Compositor::isRunning())
{
    setObjectName(QStringLiteral("MenuBarPopover"));
    // "Mirvon" is the main window's: a window of that title opened later
    // would be told apart as "Mirvon <2>".
    setWindowTitle(QStringLiteral("Today \u2014 Mirvon"));
    // The click that closes the popover is not passed on to the tray icon
    // under it, so it cannot open the popover again.
    setAttribute(Qt::WA_NoMouseReplay);
    if (m_composited)
        setAttribute(Qt::WA_TranslucentBackground);
    withSessionEnvironment(this, environment);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Theme::surface());
    setPalette(palette);
    auto *layout = new QVBoxLayout(this);
    const int margin = m_composited ? shadowMargin : 1;
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(m_view);

    // A window opened from it may already have closed it as a popup: that
    // was no click outside either.
    auto leave = [this] {
        m_hidingOnPurpose = true;
        hide();
        m_hidingOnPurpose = false;
        m_closedByOutside.invalidate();
    };
    connect(m_view, &MenuBarView::windowOpened, this, leave);
    connect(m_view, &MenuBarView::checkForUpdatesRequested, this, [this, leave] {
        leave();
        Q_EMIT checkForUpdatesRequested();
    });
    connect(m_view, &MenuBarView::quitRequested, this, &MenuBarPopover::quitRequested);
    connect(m_view, &MenuBarView::contentResized, this, [this] {
        if (!isVisible())
            return;
        this->layout()->activate();
        adjustSize();
        place();
    });
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive && isVisible())
            QTimer::singleShot(0, this, &MenuBarPopover::hideUnlessOwnWindowActive);
    });
}

QPoint MenuBarPopover::placement(const QRect &iconGeometry, const QPoint &cursor, const QSize &panelSize,
                                 const QRect &screen)
{
    const QRect icon = iconGeometry.isEmpty() ? QRect(cursor, QSize(1, 1)) : iconGeometry;
    const auto side = PopupPlacement::sideAwayFromEdge(icon, screen);
    return PopupPlacement::centredOn(icon, panelSize, screen, side, gap);
}

void MenuBarPopover::showFor(const QRect &iconGeometry)
{
    m_iconGeometry = iconGeometry;
    if (const QScreen *screen = screenFor(iconGeometry)) {
        // The room beside the icon, on the side the popover opens to; its
        // shadow may leave the screen.
        const QRect available = screen->availableGeometry();
        const QRect icon = iconGeometry.isEmpty() ? QRect(QCursor::pos(), QSize(1, 1)) : iconGeometry;
        const int room = std::max(available.bottom() - icon.bottom(), icon.top() - available.top()) - gap;
        const QMargins edges = layout()->contentsMargins();
        m_view->setHeightLimit(room - (m_composited ? 0 : edges.top() + edges.bottom()));
    }
    m_view->refresh();
    layout()->activate();
    adjustSize();
    place();
    show();
    // The task lists measure their rows when first shown: the column takes
    // their heights now, before the first paint, not in a second one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    raise();
    activateWindow();
    m_view->focusQuickAdd();
}

void MenuBarPopover::toggleFor(const QRect &iconGeometry)
{
    if (isVisible()) {
        m_hidingOnPurpose = true;
        hide();
        return;
    }
    if (m_closedByOutside.isValid() && m_closedByOutside.elapsed() < closingClickMs) {
        m_closedByOutside.invalidate();
        return;
    }
    showFor(iconGeometry);
}

QScreen *MenuBarPopover::screenFor(const QRect &iconGeometry)
{
    const QRect icon = iconGeometry.isEmpty() ? QRect(QCursor::pos(), QSize(1, 1)) : iconGeometry;
    QScreen *screen = QGuiApplication::screenAt(icon.center());
    return screen ? screen : QGuiApplication::primaryScreen();
}

void MenuBarPopover::place()
{
    const QRect icon = m_iconGeometry.isEmpty() ? QRect(QCursor::pos(), QSize(1, 1)) : m_iconGeometry;
    QScreen *screen = screenFor(m_iconGeometry);
    const QRect available = screen ? screen->availableGeometry() : QRect();
    // What is drawn stays on the screen, its border included; only the
    // shadow around it may leave the screen.
    const QRect drawn = panelRect();
    const QMargins shadow(drawn.left(), drawn.top(), width() - 1 - drawn.right(), height() - 1 - drawn.bottom());
    move(placement(icon, QCursor::pos(), drawn.size(), available) - QPoint(shadow.left(), shadow.top()));
}

void MenuBarPopover::keyPressEvent(QKeyEvent *event)
{
    // A popup closes itself on Esc; the tool window of Wayland does not.
    if (event->key() == Qt::Key_Escape) {
        m_hidingOnPurpose = true;
        hide();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool MenuBarPopover::event(QEvent *event)
{
    if (event->type() == QEvent::WindowDeactivate && isVisible())
        QTimer::singleShot(0, this, &MenuBarPopover::hideUnlessOwnWindowActive);
    return QWidget::event(event);
}

void MenuBarPopover::hideUnlessOwnWindowActive()
{
    if (!isVisible())
        return;
    if (QWidget *popup = QApplication::activePopupWidget(); popup && isOwnedBy(popup, this))
        return;
    if (QWidget *active = QApplication::activeWindow(); active && isOwnedBy(active, this))
        return;
    hide();
}

void MenuBarPopover::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (!m_hidingOnPurpose)
        m_closedByOutside.start();
    m_hidingOnPurpose = false;
}

QRect MenuBarPopover::panelRect() const
{
    return m_composited ? rect().marginsRemoved(QMargins(shadowMargin, shadowMargin, shadowMargin, shadowMargin))
                        : rect();
}

void MenuBarPopover::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF panel = panelRect();
    if (m_composited) {
        // A soft shadow, darkest under the panel's lower edge.
        for (int i = shadowMargin; i > 0; --i) {
            const qreal spread = i;
            const QRectF ring = panel.adjusted(-spread, -spread + 2, spread, spread + 2);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0, 0, 0, int(28.0 * (1.0 - spread / shadowMargin) * (1.0 - spread / shadowMargin)) + 1));
            p.drawPath(Painting::roundedRect(ring, cornerRadius + spread));
        }
    }
    // The edge is darker than the card border, so the panel stands out even
    // against a white window behind it.
    Painting::fillAndStroke(p, panel, cornerRadius, Painting::all, Theme::surface(), Theme::border().darker(135));
}

void MenuBarPopover::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (!m_composited)
        setMask(QRegion(Painting::roundedRect(QRectF(rect()), cornerRadius).toFillPolygon().toPolygon()));
}
