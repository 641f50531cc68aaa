#pragma once

#include <QObject>

#include <functional>

class GlobalHotKey;
class QuickAddPanel;
class Session;

// The process-wide pieces of a run, created in start-up order: the token
// provider, the configuration, the notifier and the updater; then, once the
// event loop runs, the session; then, once the tray icon has been drawn, the
// appearance, the window policy and quick add.
class AppDelegate : public QObject
{
    Q_OBJECT
public:
    AppDelegate();

    // The run's one session, created on first read.
    Session *session();
    // Starts the session on the event loop's first turn. Called before the
    // session is first read.
    void applicationDidFinishLaunching();
    // Start-up's last part, once the tray icon has been drawn (or there is
    // none): the theme's style, the window policy, quick add and its hot key.
    // Emits launched when done.
    void applicationDidShowIcon();

    // The command line's way to quick add (`mirvon --quick-add`), for a key
    // bound in the desktop's keyboard settings where no hot key can be had.
    static constexpr auto quickAddOption = "--quick-add";
    // Shows the quick-add panel (not a toggle: a bound key pressed twice
    // keeps it up); asked for before launching is done, it shows then.
    void showQuickAdd();
    // None until launching has finished.
    QuickAddPanel *quickAdd() const { return m_quickAdd; }

    // Builds the session's parts; the start-up wires the real objects here.
    static std::function<Session *()> sessionFactory;
    // Registers the database token provider; set by the start-up.
    static std::function<void()> registerTokenProvider;

Q_SIGNALS:
    // Quick add exists from here on.
    void launched();

private:
    void buildQuickAdd(Session *session);

    Session *m_session = nullptr;
    QuickAddPanel *m_quickAdd = nullptr;
    GlobalHotKey *m_hotKey = nullptr;
    bool m_quickAddWanted = false;
};
