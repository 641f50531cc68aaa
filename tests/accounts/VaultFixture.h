/*
 * Drives token-vault tests with a vault built on a hand-driven FakeRefresher, sessions saved to an
 * in-memory keychain, and the clock pinned at 1,800,000,000 seconds after the epoch in UTC so
 * expiry times are exact. member() counts expiry from Clock::now(), so it depends on SetUp having
 * pinned the clock. Answers gathers vault callbacks under a mutex so the test thread can read
 * them.
 */
#pragma once

#include "Clock.h"
#include "FakeRefresher.h"
#include "MemoryKeychain.h"
#include "SavedSession.h"
#include "TokenVault.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <atomic>

// A vault on a hand-driven refresher and an in-memory keychain, the clock pinned.
class VaultFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Clock::set(QDateTime::fromSecsSinceEpoch(1'800'000'000, QTimeZone::utc()));
        SavedSession::useKeychain(keychain, true);
        // Atomic so a test can read the count while the event is raised on another thread.
        vault.setOnSessionEnded([this] { ++sessionEnded; });
    }
    void TearDown() override { Clock::reset(); }

    // Tokens of member uid whose ID token has secondsLeft to live.
    static AuthTokens member(const QString &uid, qint64 secondsLeft, const QString &generation = QStringLiteral("1"))
    {
        return AuthTokens{uid, std::nullopt, std::nullopt, QStringLiteral("id-") + uid + generation,
                          QStringLiteral("refresh-") + uid + generation, Clock::now().addSecs(secondsLeft)};
    }
    static AuthTokens renewed(const AuthTokens &used, const QString &generation)
    {
        AuthTokens next = member(used.uid, 3600, generation);
        return next;
    }
    std::optional<AuthTokens> saved() { return loadSession(); }

    std::shared_ptr<MemoryKeychain> keychain = std::make_shared<MemoryKeychain>();
    // Declared before vault, so it exists when vault is built; the vault then owns it, and this
    // pointer stays valid only while vault lives.
    FakeRefresher *refresher = new FakeRefresher;
    TokenVault vault{std::unique_ptr<TokenRefresher>(refresher)};
    std::atomic<int> sessionEnded{0};
};

// Collects answers from any thread.
struct Answers
{
    void add(const TokenVault::Answer &answer)
    {
        std::lock_guard lock(mutex);
        list.push_back(answer);
    }
    std::vector<TokenVault::Answer> all()
    {
        std::lock_guard lock(mutex);
        return list;
    }
    TokenVault::Callback callback()
    {
        return [this](const TokenVault::Answer &answer) { add(answer); };
    }
    std::mutex mutex;
    std::vector<TokenVault::Answer> list;
};
