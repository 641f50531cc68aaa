// Built with ThreadSanitizer: the vault's lock, shared refresh and session
// changes from many threads at once.
#include "VaultFixture.h"

#include <latch>
#include <thread>

namespace {

using TokenVaultConcurrency = VaultFixture;

TEST_F(TokenVaultConcurrency, ManyCallersOfAStaleTokenMakeOneRefresh)
{
    for (int round = 0; round < 20; ++round) {
        const int before = refresher->count();
        vault.adopt(member(QStringLiteral("u1"), -1, QString::number(round)));
        Answers answers;
        std::vector<std::thread> threads;
        for (int i = 0; i < 16; ++i)
            threads.emplace_back([&, i] { vault.idToken(i % 4 == 0, answers.callback()); });
        for (auto &thread : threads)
            thread.join();
        ASSERT_EQ(refresher->count() - before, 1) << "round " << round;
        // The result arrives on a thread of its own, as the real one does.
        const AuthTokens next = renewed(refresher->call(before).used, QStringLiteral("n") + QString::number(round));
        std::thread([&] { refresher->complete(before, next); }).join();
        ASSERT_EQ(answers.all().size(), 16u);
        for (const auto &answer : answers.all())
            EXPECT_EQ(answer.idToken, next.idToken);
        EXPECT_EQ(vault.tokens(), next);
    }
}

TEST_F(TokenVaultConcurrency, SignInsAndSignOutsDuringRefreshes)
{
    std::atomic<bool> stop{false};
    // Completes every refresh as soon as it starts, from its own thread.
    std::thread completer([&] {
        int next = 0;
        while (!stop) {
            if (refresher->count() > next) {
                const auto call = refresher->call(next);
                if (next % 3 == 0)
                    refresher->complete(next, AuthError::fromApi(AuthAPIError::server(QStringLiteral("TOKEN_EXPIRED"))));
                else
                    refresher->complete(next, renewed(call.used, QStringLiteral("c") + QString::number(next)));
                ++next;
            } else {
                std::this_thread::yield();
            }
        }
        while (refresher->count() > next) {
            refresher->complete(next, AuthError::transport(QNetworkReply::OperationCanceledError));
            ++next;
        }
    });
    Answers answers;
    std::latch go(9); // every thread starts at once, so their work overlaps
    std::vector<std::thread> callers;
    for (int t = 0; t < 8; ++t) {
        callers.emplace_back([&] {
            go.arrive_and_wait();
            for (int i = 0; i < 200; ++i) {
                vault.idToken(true, answers.callback());
                (void)vault.userId();
            }
        });
    }
    std::thread session([&] {
        go.arrive_and_wait();
        for (int i = 0; i < 400; ++i) {
            if (i % 2)
                vault.clear();
            else
                vault.adopt(member(QStringLiteral("m") + QString::number(i), -1));
        }
    });
    for (auto &thread : callers)
        thread.join();
    session.join();
    stop = true;
    completer.join();
    EXPECT_EQ(answers.all().size(), 8u * 200u); // every request answered once
    // The saved session ends as the tokens do.
    EXPECT_EQ(saved(), vault.tokens());
}

// A caller's callback may use the vault: no answer comes while the vault holds
// its lock, also when the member signs out just as a caller asks.
TEST_F(TokenVaultConcurrency, CallbacksMayUseTheVaultWhileMembersSignOut)
{
    std::atomic<bool> stop{false};
    std::thread completer([&] {
        for (int next = 0; !stop || refresher->count() > next;) {
            if (refresher->count() > next) {
                refresher->complete(next, renewed(refresher->call(next).used, QStringLiteral("c") + QString::number(next)));
                ++next;
            } else {
                std::this_thread::yield();
            }
        }
    });
    std::atomic<int> answered{0};
    std::latch go(5);
    std::vector<std::thread> callers;
    for (int t = 0; t < 4; ++t) {
        callers.emplace_back([&] {
            go.arrive_and_wait();
            for (int i = 0; i < 2000; ++i) {
                vault.idToken(true, [&](const TokenVault::Answer &) {
                    (void)vault.userId();
                    ++answered;
                });
            }
        });
    }
    std::thread session([&] {
        go.arrive_and_wait();
        for (int i = 0; i < 4000; ++i) {
            if (i % 2)
                vault.clear();
            else
                vault.adopt(member(QStringLiteral("m") + QString::number(i), -1));
        }
    });
    for (auto &thread : callers)
        thread.join();
    session.join();
    stop = true;
    completer.join();
    EXPECT_EQ(answered, 4 * 2000);
}

} // namespace
