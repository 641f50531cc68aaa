/*
 * Holds only a weak pointer to the listener, so a registration never keeps it alive.
 */
#include "ListenerRegistration.h"

#include "core/Listener.h"

namespace docdb {

ListenerRegistration::ListenerRegistration(std::shared_ptr<core::Listener> listener) : m_listener(listener) {}

void ListenerRegistration::remove()
{
    if (std::shared_ptr<core::Listener> listener = m_listener.lock())
        listener->remove();
    // Later calls do nothing and isActive() reports false.
    m_listener.reset();
}

bool ListenerRegistration::isActive() const
{
    std::shared_ptr<core::Listener> listener = m_listener.lock();
    return listener && listener->isActive();
}

} // namespace docdb
