#pragma once

// How the benches count time: the thread's CPU time, and medians of it.
#include <QList>

#include <algorithm>
#include <ctime>

// The calling thread's CPU time in milliseconds: the machine is shared, so
// wall time would count the other processes' turns.
inline double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

inline double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values[values.size() / 2];
}
