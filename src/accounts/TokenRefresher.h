#pragma once

#include "AuthError.h"
#include "AuthTokens.h"

#include <functional>
#include <memory>

// Exchanges a refresh token for new tokens, off the caller's thread. The
// vault's one seam: tests put a refresher of their own in its place.
class TokenRefresher
{
public:
    // A refresh in progress.
    class Handle
    {
    public:
        virtual ~Handle() = default;
        // Asks the refresh to end early; it then usually fails with a
        // cancellation error. Never blocks.
        virtual void cancel() = 0;
    };
    using Done = std::function<void(AuthResult<AuthTokens> result)>;

    virtual ~TokenRefresher() = default;
    // Starts a refresh of used; done is called exactly once, on any thread,
    // never before start() has returned.
    virtual std::shared_ptr<Handle> start(const AuthTokens &used, Done done) = 0;
};

// The refresher of the running app: the secure-token service through AuthAPI,
// on a thread of its own.
class ApiTokenRefresher : public TokenRefresher
{
public:
    ApiTokenRefresher();
    ~ApiTokenRefresher() override;
    std::shared_ptr<Handle> start(const AuthTokens &used, Done done) override;

private:
    struct Worker;
    std::unique_ptr<Worker> m_worker;
};
