#pragma once

#include <QObject>
#include <QTimer>

#include <functional>

namespace docdb::remote {

// Exponential backoff with jitter for retrying a failed call: 1 s, growing
// 1.5x to at most 10 s (a desktop app should notice a returning service
// soon), each delay spread by ±50 %.
class Backoff
{
public:
    Backoff(int initialMs = 1000, double factor = 1.5, int maxMs = 10000)
        : m_initial(initialMs), m_factor(factor), m_max(maxMs), m_current(0) {}

    // Runs work after the next delay (on the main thread); a pending run is replaced.
    void schedule(QObject *context, std::function<void()> work);
    void cancel();
    void reset() { m_current = 0; }
    int nextDelayMs();

private:
    int m_initial;
    double m_factor;
    int m_max;
    double m_current;
    QTimer m_timer;
    QMetaObject::Connection m_connection;
};

} // namespace docdb::remote
