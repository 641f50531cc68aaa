/*
 * Holds the unowned process-wide notifier pointer that setShared replaces and shared returns.
 */
#include "Notifier.h"

namespace {
Notifier *g_shared = nullptr;
}

Notifier *Notifier::shared()
{
    return g_shared;
}

void Notifier::setShared(Notifier *notifier)
{
    g_shared = notifier;
}
