#pragma once

#include <QObject>

#include <functional>

// Whether closing the last window ends the run. A tray app stays on behind
// its tray icon, and quick add stays a key press away; without a tray host
// and without a working hot key nothing would be left to bring it back, so
// the run ends instead of going on unseen.
class LastWindowPolicy : public QObject
{
    Q_OBJECT

public:
    LastWindowPolicy(std::function<bool()> trayAvailable, std::function<bool()> hotKeyWorks,
                     QObject *parent = nullptr);

    // Asked when the last window has closed.
    bool keepsRunning() const;

private:
    std::function<bool()> m_trayAvailable;
    std::function<bool()> m_hotKeyWorks;
};
