#pragma once

#include <QObject>

#include <functional>

class Session;

// The process-wide pieces of a run, created in start-up order: the token
// provider, the configuration, the notifier and the updater; then, once the
// event loop is about to run, the appearance, the window policy, the session.
class AppDelegate : public QObject
{
    Q_OBJECT
public:
    AppDelegate();
    // Set when created, never cleared.
    static AppDelegate *shared();

    // The run's one session, created on first read.
    Session *session();
    // Start-up's second half; the session starts last.
    void applicationDidFinishLaunching();

    // Builds the session's parts; the start-up wires the real objects here.
    static std::function<Session *()> sessionFactory;
    // Registers the database token provider; set by the start-up.
    static std::function<void()> registerTokenProvider;

private:
    Session *m_session = nullptr;
};
