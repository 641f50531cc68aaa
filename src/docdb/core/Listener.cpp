#include "Listener.h"

namespace docdb::core {

Listener::Listener(QObject *context, Callback callback)
    : m_context(context), m_hasContext(context != nullptr), m_callback(std::move(callback))
{
}

Listener::~Listener() = default;

bool Listener::isActive() const
{
    return !m_removed && (!m_hasContext || m_context);
}

void Listener::deliver(const Result<QuerySnapshot> &result)
{
    if (!isActive() || !m_callback)
        return;
    if (!result.ok()) {
        // Permanent: say it once, then stop.
        Callback callback = std::move(m_callback);
        remove();
        callback(result);
        return;
    }
    // A copy, so a callback that removes its own listener stays valid.
    Callback callback = m_callback;
    callback(result);
}

void Listener::remove()
{
    if (m_removed)
        return;
    m_removed = true;
    m_callback = nullptr;
    if (onRemove) {
        std::function<void()> stop = std::move(onRemove);
        stop();
    }
}

} // namespace docdb::core
