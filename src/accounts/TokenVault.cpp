/*
 * Keeps the signed-in member's tokens behind one mutex and hands out ID tokens, so that however
 * many callers find the token stale, one refresh serves them all. idToken decides under the lock
 * whether to answer at once, join the refresh in flight or start a new one. A new one is started
 * outside the lock, and its handle is stored afterwards. finishRefresh applies the outcome,
 * updates the saved session and answers every waiter. adopt and clear replace or drop the tokens
 * and cancel a refresh of the old session, calling cancel only after the lock is released.
 */
#include "TokenVault.h"

#include "Clock.h"
#include "SavedSession.h"

namespace {
// A token with 60 000 ms or less left counts as stale: one expiring in 90 s is returned as it is,
// one expiring in 45 s starts a refresh.
constexpr qint64 freshnessMarginMs = 60 * 1000;
}

// One refresh and everyone waiting on it, shared by m_inflight and the refresher's completion
// closure, so it outlives its removal from m_inflight.
struct TokenVault::Inflight
{
    // Its refreshToken identifies the session that the outcome may be applied to.
    AuthTokens used;
    std::vector<Callback> waiters;
    // Null until start() has returned; if clear or adopt drop the refresh before then, they can
    // only set cancelled, and the starter then cancels it itself.
    std::shared_ptr<TokenRefresher::Handle> handle;
    bool cancelled = false;
};

TokenVault::TokenVault(std::unique_ptr<TokenRefresher> refresher)
    : m_refresher(std::move(refresher))
{
}

TokenVault::~TokenVault() = default;

TokenVault &TokenVault::shared()
{
    // A function-local static, built on the first call; C++ makes that first initialisation
    // thread-safe.
    static TokenVault vault(std::make_unique<ApiTokenRefresher>());
    return vault;
}

void TokenVault::idToken(bool forceRefresh, Callback done)
{
    // One locked section decides; the caller is answered only after it, so a
    // callback may use the vault again.
    std::optional<Answer> now;
    std::shared_ptr<Inflight> refresh;
    bool startNew = false;
    {
        std::lock_guard lock(m_lock);
        // With nobody signed in, the answer carries neither a token nor an error.
        if (!m_tokens) {
            now = Answer{};
        } else if (!forceRefresh && m_tokens->expiresAt.toMSecsSinceEpoch() - Clock::nowMillis() > freshnessMarginMs) {
            now = Answer{m_tokens->idToken, std::nullopt};
        } else {
            // A forced request also joins a running refresh rather than starting a second one.
            if (m_inflight) {
                refresh = m_inflight;
            } else {
                refresh = std::make_shared<Inflight>();
                refresh->used = *m_tokens;
                m_inflight = refresh;
                startNew = true;
            }
            // The waiter is added while m_inflight still holds this refresh, and finishRefresh
            // resets m_inflight and takes the waiters in one locked section, so no waiter added
            // here is missed.
            refresh->waiters.push_back(std::move(done));
        }
    }
    if (now) {
        done(*now);
        return;
    }
    if (!startNew)
        return;

    std::shared_ptr<TokenRefresher::Handle> handle =
        m_refresher->start(refresh->used, [this, refresh](const AuthResult<AuthTokens> &result) {
            finishRefresh(refresh, result);
        });
    bool cancelNow = false;
    {
        // The refresh may already have finished on another thread; storing the handle then is
        // harmless.
        std::lock_guard lock(m_lock);
        refresh->handle = handle;
        cancelNow = refresh->cancelled;
    }
    // The refresher may return no handle, and then there is nothing to cancel.
    if (cancelNow && handle)
        handle->cancel();
}

void TokenVault::finishRefresh(const std::shared_ptr<Inflight> &refresh, const AuthResult<AuthTokens> &result)
{
    bool ended = false;
    std::vector<Callback> waiters;
    std::function<void()> onEnded;
    {
        std::lock_guard lock(m_lock);
        // Only the session this refresh was started for may change: after a
        // sign-out or a new sign-in its outcome is passed on but not applied.
        const bool sameSession = m_tokens && m_tokens->refreshToken == refresh->used.refreshToken;
        if (result.ok()) {
            if (sameSession) {
                m_tokens = *result.value;
                saveSession(*result.value);
            }
        } else if (result.error->endsSession() && sameSession) {
            clearLocked();
            removeSession();
            ended = true;
            // The callback is copied under the lock and called outside it, before the waiters are
            // answered.
            onEnded = m_onSessionEnded;
        }
        // After an adopt or clear, m_inflight may already hold a newer refresh, which must stay.
        if (m_inflight == refresh)
            m_inflight.reset();
        // Taking the list under the lock leaves it empty, so each waiter is answered once.
        waiters.swap(refresh->waiters);
    }
    if (ended && onEnded)
        onEnded();
    Answer answer;
    if (result.ok())
        answer.idToken = result.value->idToken;
    else
        answer.error = result.error;
    for (const Callback &waiter : waiters)
        waiter(answer);
}

std::optional<AuthTokens> TokenVault::tokens() const
{
    std::lock_guard lock(m_lock);
    return m_tokens;
}

std::optional<QString> TokenVault::userId() const
{
    std::lock_guard lock(m_lock);
    if (!m_tokens)
        return std::nullopt;
    return m_tokens->uid;
}

// Nothing is saved here, since these tokens came from the saved session, and a refresh in flight
// is left alone.
void TokenVault::restore(std::optional<AuthTokens> tokens)
{
    std::lock_guard lock(m_lock);
    m_tokens = std::move(tokens);
}

void TokenVault::adopt(const AuthTokens &tokens)
{
    std::shared_ptr<TokenRefresher::Handle> cancelled;
    {
        std::lock_guard lock(m_lock);
        // A refresh of the session being replaced must not serve the new
        // member's token requests: they would get the old member's token.
        if (m_inflight && m_inflight->used.refreshToken != tokens.refreshToken) {
            m_inflight->cancelled = true;
            cancelled = m_inflight->handle;
            m_inflight.reset();
        }
        m_tokens = tokens;
        saveSession(tokens);
    }
    if (cancelled)
        cancelled->cancel();
}

void TokenVault::clear()
{
    std::shared_ptr<TokenRefresher::Handle> cancelled;
    {
        std::lock_guard lock(m_lock);
        cancelled = clearLocked();
        removeSession();
    }
    if (cancelled)
        cancelled->cancel();
}

// The caller must hold m_lock; the returned handle is null when no refresh is in flight or its
// handle is not back yet.
std::shared_ptr<TokenRefresher::Handle> TokenVault::clearLocked()
{
    m_tokens.reset();
    std::shared_ptr<TokenRefresher::Handle> handle;
    if (m_inflight) {
        // A refresh whose handle is not back yet is cancelled by its starter.
        m_inflight->cancelled = true;
        handle = m_inflight->handle;
        m_inflight.reset();
    }
    return handle;
}

void TokenVault::setOnSessionEnded(std::function<void()> callback)
{
    std::lock_guard lock(m_lock);
    m_onSessionEnded = std::move(callback);
}

bool TokenVault::isRefreshing() const
{
    std::lock_guard lock(m_lock);
    return static_cast<bool>(m_inflight);
}
