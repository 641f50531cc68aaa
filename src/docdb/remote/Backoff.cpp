/*
 * Computes growing, jittered retry delays and runs the most recently scheduled work once on a
 * single-shot timer.
 */
#include "Backoff.h"

#include <QRandomGenerator>

namespace docdb::remote {

int Backoff::nextDelayMs()
{
    // The first delay after a reset is the initial one. Later delays multiply and are capped,
    // giving 1000, 1500, 2250 and so on up to 10000.
    m_current = m_current == 0 ? m_initial : qMin<double>(m_current * m_factor, m_max);
    // The jitter is uniform within ±half the delay, so a delay of 1000 becomes 500 to just under
    // 1500 ms.
    const double jitter = (QRandomGenerator::global()->generateDouble() - 0.5) * m_current;
    return int(qMax(0.0, m_current + jitter));
}

void Backoff::schedule(QObject *context, std::function<void()> work)
{
    // Cancelling first disconnects the earlier work, so a timeout never runs work that has been
    // replaced.
    cancel();
    m_timer.setSingleShot(true);
    m_connection = QObject::connect(&m_timer, &QTimer::timeout, context, std::move(work));
    m_timer.start(nextDelayMs());
}

void Backoff::cancel()
{
    m_timer.stop();
    QObject::disconnect(m_connection);
}

} // namespace docdb::remote
