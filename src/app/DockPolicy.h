#pragma once

#include <QList>
#include <QObject>

class QWidget;

// Whether the app presents itself as a regular application (in the taskbar,
// with its menus) or as a tray-only accessory: regular while a visible, titled
// window at least 400 pixels wide that is not a panel is open.
class DockPolicy : public QObject
{
    Q_OBJECT
public:
    static constexpr int minimumWidth = 400;

    struct WindowFacts
    {
        bool visible = false;
        bool panel = false; // tool windows, pop-ups, the quick-add panel
        bool titled = false;
        int width = 0;
    };

    static bool wantsRegular(const QList<WindowFacts> &windows);
    static WindowFacts factsOf(const QWidget *window);

    // The one policy of the process; starts accessory.
    static DockPolicy &shared();
    bool lastRegular() const { return m_lastRegular; }
    // Looks at the top-level windows.
    void update();
    // Runs update() after every batch of window show, hide and resize events.
    void watchApplication();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool m_lastRegular = false;
    bool m_updateQueued = false;
};
