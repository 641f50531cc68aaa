/*
 * Keeps a factory per window id and builds each window only when no live one exists, tracking it
 * through a QPointer. While opens are held, requests queue in m_held and are replayed in order on
 * release.
 */
#include "WindowRouter.h"

WindowRouter &WindowRouter::shared()
{
    static WindowRouter *instance = new WindowRouter;
    return *instance;
}

void WindowRouter::registerWindow(const QString &id, Factory factory)
{
    m_factories.insert(id, std::move(factory));
}

QWidget *WindowRouter::open(const QString &id, bool activate)
{
    if (m_holding) {
        m_held.append({id, activate});
        return nullptr;
    }
    // operator[] adds an empty entry for a new id. The QPointer also reads null after the window
    // is destroyed, and then the factory builds a new one.
    QPointer<QWidget> &window = m_windows[id];
    if (!window) {
        const auto factory = m_factories.value(id);
        if (!factory)
            return nullptr;
        window = factory();
        // Closing must only hide the window, so the same instance is reused on the next open.
        window->setAttribute(Qt::WA_DeleteOnClose, false);
    }
    window->show();
    window->raise();
    if (activate)
        window->activateWindow();
    Q_EMIT opened(id);
    return window;
}

void WindowRouter::dismiss(const QString &id)
{
    m_held.removeIf([&id](const auto &held) { return held.first == id; });
    if (QWidget *w = window(id))
        w->hide();
}

QWidget *WindowRouter::window(const QString &id) const
{
    return m_windows.value(id);
}

bool WindowRouter::isOpen(const QString &id) const
{
    const QWidget *w = window(id);
    return w && w->isVisible();
}

void WindowRouter::holdOpens()
{
    m_holding = true;
}

void WindowRouter::releaseOpens()
{
    m_holding = false;
    // m_held is emptied before the replay and m_holding is already false, so each replayed open
    // acts at once.
    const auto held = std::exchange(m_held, {});
    for (const auto &[id, activate] : held)
        open(id, activate);
}
