#pragma once

#include "AuthError.h"
#include "AuthTokens.h"
#include "TokenRefresher.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

// The signed-in member's tokens for the whole process, and a valid ID token on
// demand from any thread. However many callers find the token stale, one
// refresh runs and all of them get its result. The lock is held only to copy
// or change state, never across a request; every change of the tokens queues
// the matching saved-session write or removal inside the same locked section,
// so the saved session always ends as the tokens do.
class TokenVault
{
public:
    struct Answer
    {
        std::optional<QString> idToken; // none while nobody is signed in
        std::optional<AuthError> error;
    };
    using Callback = std::function<void(const Answer &answer)>;

    explicit TokenVault(std::unique_ptr<TokenRefresher> refresher);
    ~TokenVault();
    TokenVault(const TokenVault &) = delete;
    TokenVault &operator=(const TokenVault &) = delete;

    // The process's vault, refreshing through the secure-token service.
    static TokenVault &shared();

    // Answers through done: at once on the calling thread when the held token
    // has more than 60 s left and no refresh is forced (or nobody is signed
    // in), otherwise on the refresh's thread when the shared refresh ends.
    void idToken(bool forceRefresh, Callback done);

    // The tokens as they are now.
    std::optional<AuthTokens> tokens() const;
    std::optional<QString> userId() const;
    // Sets the tokens read from the saved session at launch (nothing saved).
    void restore(std::optional<AuthTokens> tokens);
    // Makes these the session and saves them, in one locked section.
    void adopt(const AuthTokens &tokens);
    // Forgets the tokens, cancels a refresh in flight and removes the saved
    // session, in one locked section.
    void clear();
    // Called, outside the lock and on the refresh's thread, when the identity
    // service has ended the current member's session.
    void setOnSessionEnded(std::function<void()> callback);

    // A refresh is in flight (tests).
    bool isRefreshing() const;

private:
    struct Inflight;
    void finishRefresh(const std::shared_ptr<Inflight> &refresh, const AuthResult<AuthTokens> &result);
    // Returns the refresh to cancel once the lock is released.
    std::shared_ptr<TokenRefresher::Handle> clearLocked();

    mutable std::mutex m_lock;
    std::optional<AuthTokens> m_tokens;
    std::shared_ptr<Inflight> m_inflight;
    std::function<void()> m_onSessionEnded;
    std::unique_ptr<TokenRefresher> m_refresher;
};
