#pragma once

#include <memory>

namespace docdb {

namespace core { class Listener; }

// Handle of a snapshot listener. remove() stops it: no callback runs after it
// returns, not even one already queued. Destroying the handle does not remove
// the listener (its context object still bounds it).
class ListenerRegistration
{
public:
    ListenerRegistration() = default;
    explicit ListenerRegistration(std::shared_ptr<core::Listener> listener);
    ListenerRegistration(ListenerRegistration &&) = default;
    ListenerRegistration &operator=(ListenerRegistration &&) = default;
    ListenerRegistration(const ListenerRegistration &) = delete;
    ListenerRegistration &operator=(const ListenerRegistration &) = delete;
    ~ListenerRegistration() = default;

    void remove();
    bool isActive() const;

private:
    std::weak_ptr<core::Listener> m_listener;
};

} // namespace docdb
