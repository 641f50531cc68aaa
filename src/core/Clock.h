#pragma once

#include <QDateTime>

#include <functional>

// The one source of "now" for everything that reasons about days, quarters and
// expiry. Tests pin it with Clock::set(); production reads the system clock.
class Clock
{
public:
    static QDateTime now();

    // Pins the clock to a fixed moment (local time zone applies as usual).
    static void set(const QDateTime &moment);
    // Moves a pinned clock forward; a no-op on the system clock.
    static void advance(qint64 milliseconds);
    // Back to the system clock.
    static void reset();

    static qint64 nowMillis() { return now().toMSecsSinceEpoch(); }
};
