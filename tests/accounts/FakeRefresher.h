/*
 * A hand-driven token refresher for tests. start() records each request together with its callback
 * under a mutex, wakes any waiters and returns a handle that marks that entry cancelled. A test on
 * another thread blocks in waitForCount() until the code under test has started a refresh, then
 * calls complete() to run the stored callback with a chosen result.
 */
#pragma once

#include "TokenRefresher.h"

#include <condition_variable>
#include <mutex>
#include <vector>

// A refresher the test finishes by hand: it records each refresh and each
// cancel, and complete() delivers a result on the calling thread.
class FakeRefresher : public TokenRefresher
{
public:
    struct Call
    {
        AuthTokens used;
        Done done;
        bool cancelled = false;
    };

    std::shared_ptr<Handle> start(const AuthTokens &used, Done done) override
    {
        std::lock_guard lock(m_mutex);
        // The index is taken before the push, so it names this call's slot in m_calls.
        const size_t index = m_calls.size();
        m_calls.push_back({used, std::move(done)});
        m_changed.notify_all();
        return std::make_shared<FakeHandle>(this, index);
    }

    int count() const
    {
        std::lock_guard lock(m_mutex);
        return int(m_calls.size());
    }
    Call call(int index) const
    {
        std::lock_guard lock(m_mutex);
        // at() throws for an index with no recorded call.
        return m_calls.at(size_t(index));
    }
    // Waits until at least n refreshes have started.
    void waitForCount(int n)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return int(m_calls.size()) >= n; });
    }
    // The callback is moved out under the lock but called after the lock is released, so a
    // callback that reaches start(), count() or cancel() does not try to take m_mutex while it is
    // held.
    void complete(int index, const AuthResult<AuthTokens> &result)
    {
        Done done;
        {
            std::lock_guard lock(m_mutex);
            done = std::move(m_calls.at(size_t(index)).done);
        }
        done(result);
    }

private:
    class FakeHandle : public Handle
    {
    public:
        // The handle keeps a raw owner pointer, so it must not be cancelled after its
        // FakeRefresher is gone.
        FakeHandle(FakeRefresher *owner, size_t index) : m_owner(owner), m_index(index) {}
        void cancel() override
        {
            std::lock_guard lock(m_owner->m_mutex);
            m_owner->m_calls.at(m_index).cancelled = true;
        }

    private:
        FakeRefresher *m_owner;
        size_t m_index;
    };

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Call> m_calls;
};
