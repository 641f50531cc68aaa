#pragma once

#include <QCoro/QCoroTask>

#include <coroutine>
#include <functional>
#include <memory>
#include <optional>

namespace docdb::remote {

// Awaits a call that answers once through a callback on the main thread.
template<typename T>
class CallbackAwaiter
{
public:
    using Start = std::function<void(std::function<void(T)>)>;
    explicit CallbackAwaiter(Start start) : m_start(std::move(start)), m_state(std::make_shared<State>()) {}

    bool await_ready() const { return false; }
    bool await_suspend(std::coroutine_handle<> handle)
    {
        m_state->handle = handle;
        m_start([state = m_state](T value) {
            state->result = std::move(value);
            if (state->suspended)
                state->handle.resume();
        });
        if (m_state->result)
            return false; // answered at once: carry on without suspending
        m_state->suspended = true;
        return true;
    }
    T await_resume() { return std::move(*m_state->result); }

private:
    struct State
    {
        std::optional<T> result;
        std::coroutine_handle<> handle;
        bool suspended = false;
    };
    Start m_start;
    std::shared_ptr<State> m_state;
};

} // namespace docdb::remote
