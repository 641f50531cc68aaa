#include "QuickAddPanel.h"

#include "KeyPanel.h"
#include "Motion.h"
#include "ReduceMotion.h"

#include <QGuiApplication>
#include <QPropertyAnimation>
#include <QScreen>
#include <QVBoxLayout>

namespace {

// Qt's Wayland platform cannot set a window's opacity (it says so on every
// call): the panel shows and goes at once there.
bool canFadeWindow()
{
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

} // namespace

QuickAddPanel::QuickAddPanel(std::function<QWidget *()> content, QObject *parent)
    : QObject(parent)
    , m_makeContent(std::move(content))
{
}

QuickAddPanel::~QuickAddPanel()
{
    delete m_panel;
}

bool QuickAddPanel::isShown() const
{
    return m_panel && m_panel->isVisible() && !m_hiding;
}

void QuickAddPanel::toggle()
{
    if (isShown())
        hide();
    else
        show();
}

void QuickAddPanel::show()
{
    if (!m_panel) {
        m_panel = new KeyPanel;
        auto *layout = new QVBoxLayout(m_panel);
        layout->setContentsMargins(0, 0, 0, 0);
        // Its size follows the content and the member cannot change it; a
        // tiling compositor floats a window of fixed size.
        layout->setSizeConstraint(QLayout::SetFixedSize);
        QPointer<QuickAddPanel> self(this);
        m_panel->onLostKey = [self] {
            if (self)
                self->hide();
        };
    }
    // A fade-out still running must not take away the panel shown again now.
    stopFade();
    m_hiding = false;

    // Fresh content: the view starts empty, and a delayed hide the old view
    // had asked for goes with it.
    delete m_content;
    m_content = m_makeContent ? m_makeContent() : nullptr;
    if (m_content)
        m_panel->layout()->addWidget(m_content);
    m_panel->adjustSize();
    place();

    const bool instant = ReduceMotion::isOn() || !canFadeWindow();
    if (canFadeWindow())
        m_panel->setWindowOpacity(instant ? 1.0 : 0.0);
    m_panel->show();
    m_panel->raise();
    m_panel->activateWindow();
    if (m_content)
        m_content->setFocus(Qt::ActiveWindowFocusReason);
    if (!instant)
        fadeTo(1.0, fadeInMs, Motion::easeOutCurve());
    Q_EMIT shown();
}

void QuickAddPanel::hide()
{
    if (!m_panel || !m_panel->isVisible() || m_hiding)
        return;
    stopFade();
    // Hiding takes the focus away, which asks for a hide again: ignored now.
    m_hiding = true;
    if (ReduceMotion::isOn() || !canFadeWindow()) {
        finishHide();
        return;
    }
    fadeTo(0.0, fadeOutMs, QEasingCurve(QEasingCurve::InOutQuad));
    connect(m_fade, &QAbstractAnimation::finished, this, &QuickAddPanel::finishHide);
}

void QuickAddPanel::fadeTo(qreal opacity, int durationMs, const QEasingCurve &curve)
{
    m_fade = new QPropertyAnimation(m_panel, "windowOpacity", this);
    m_fade->setDuration(durationMs);
    m_fade->setEasingCurve(curve);
    m_fade->setEndValue(opacity);
    m_fade->start(QAbstractAnimation::DeleteWhenStopped);
}

// A fade still running ends here without its finishing step.
void QuickAddPanel::stopFade()
{
    if (!m_fade)
        return;
    m_fade->disconnect(this);
    m_fade->stop();
    delete m_fade;
}

void QuickAddPanel::finishHide()
{
    m_panel->hide();
    if (canFadeWindow())
        m_panel->setWindowOpacity(1.0);
    m_hiding = false;
    Q_EMIT hidden();
}

// Centred across, with its bottom edge 12 % of the screen's height above the
// middle of the screen.
void QuickAddPanel::place()
{
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const QSize size = m_panel->size();
    const int bottom = area.center().y() - qRound(0.12 * area.height());
    m_panel->move(area.center().x() - size.width() / 2, bottom - size.height());
}
