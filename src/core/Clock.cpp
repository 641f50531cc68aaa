/*
 * Keeps an optional pinned instant, in epoch milliseconds, behind one mutex; now() returns it when
 * set and the system time otherwise, and advance() moves only a pinned value.
 */
#include "Clock.h"

#include <QMutex>

#include <optional>

namespace {
QMutex mutex;
std::optional<qint64> pinnedMillis;
}

QDateTime Clock::now()
{
    {
        QMutexLocker lock(&mutex);
        if (pinnedMillis)
            return QDateTime::fromMSecsSinceEpoch(*pinnedMillis);
    }
    // Only the pinned value needs the lock.
    return QDateTime::currentDateTime();
}

void Clock::set(const QDateTime &moment)
{
    QMutexLocker lock(&mutex);
    pinnedMillis = moment.toMSecsSinceEpoch();
}

void Clock::advance(qint64 milliseconds)
{
    QMutexLocker lock(&mutex);
    if (pinnedMillis)
        *pinnedMillis += milliseconds;
}

void Clock::reset()
{
    QMutexLocker lock(&mutex);
    pinnedMillis.reset();
}
