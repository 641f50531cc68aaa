/*
 * Tests how TokenVault answers idToken requests, when it refreshes, and when it keeps or ends the
 * session. VaultFixture's fake refresher counts calls, exposes them through call(n) with the
 * tokens used and a cancelled flag, and is finished by complete(n, ...). member and renewed build
 * tokens, saved reads the stored session, and sessionEnded counts session ends. The two wire tests
 * use ApiTokenRefresher against a LoopbackHttpServer, pump the event loop until answers arrive,
 * and then restore the clock and config.
 */
#include "VaultFixture.h"

#include "LoopbackHttpServer.h"
#include "TestConfig.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <thread>

namespace {

using TokenVaultTest = VaultFixture;

TEST_F(TokenVaultTest, NobodySignedInGivesNoneAtOnce)
{
    Answers answers;
    // With no tokens, both the forced and the unforced request are answered at once, with neither
    // a token nor an error, and no refresh starts.
    vault.idToken(false, answers.callback());
    vault.idToken(true, answers.callback());
    ASSERT_EQ(answers.all().size(), 2u);
    for (const auto &answer : answers.all()) {
        EXPECT_FALSE(answer.idToken);
        EXPECT_FALSE(answer.error);
    }
    EXPECT_EQ(refresher->count(), 0);
}

TEST_F(TokenVaultTest, RefreshesWithinSixtySecondsOfExpiryOrWhenForced)
{
    struct Case { qint64 secondsLeft; bool force; bool refreshes; };
    // 61 seconds left keeps the token, while exactly 60 refreshes, so the boundary counts as
    // stale. An expired token refreshes, and force refreshes even with an hour left.
    const Case cases[] = {{61, false, false}, {60, false, true}, {-5, false, true}, {3600, true, true}};
    for (const Case &c : cases) {
        const int before = refresher->count();
        const AuthTokens tokens = member(QStringLiteral("u1"), c.secondsLeft);
        vault.adopt(tokens);
        Answers answers;
        vault.idToken(c.force, answers.callback());
        EXPECT_EQ(refresher->count() - before, c.refreshes ? 1 : 0) << c.secondsLeft;
        if (!c.refreshes) {
            ASSERT_EQ(answers.all().size(), 1u);
            EXPECT_EQ(answers.all()[0].idToken, tokens.idToken);
            continue;
        }
        // The refresher receives the vault's current tokens.
        EXPECT_EQ(refresher->call(before).used, tokens);
        // The answer is held back until the refresh completes.
        EXPECT_TRUE(answers.all().empty()); // waits for the refresh
        const AuthTokens next = renewed(tokens, QStringLiteral("2"));
        refresher->complete(before, next);
        ASSERT_EQ(answers.all().size(), 1u);
        EXPECT_EQ(answers.all()[0].idToken, next.idToken);
        EXPECT_EQ(vault.tokens(), next);
        EXPECT_EQ(saved(), next);
        EXPECT_FALSE(vault.isRefreshing());
    }
}

TEST_F(TokenVaultTest, ConcurrentCallersShareOneRefresh)
{
    // With 10 seconds left, every caller needs a refresh whether forced (i = 0, 3, 6, 9) or not,
    // and all ten must join a single refresh.
    vault.adopt(member(QStringLiteral("u1"), 10));
    Answers answers;
    std::vector<std::thread> threads;
    for (int i = 0; i < 10; ++i)
        threads.emplace_back([&, i] { vault.idToken(i % 3 == 0, answers.callback()); });
    for (auto &thread : threads)
        thread.join();
    ASSERT_EQ(refresher->count(), 1);
    const AuthTokens next = renewed(refresher->call(0).used, QStringLiteral("2"));
    refresher->complete(0, next);
    ASSERT_EQ(answers.all().size(), 10u);
    for (const auto &answer : answers.all())
        EXPECT_EQ(answer.idToken, next.idToken);
    EXPECT_FALSE(vault.isRefreshing());
}

TEST_F(TokenVaultTest, RefusedRefreshEndsTheSession)
{
    vault.adopt(member(QStringLiteral("u1"), 10));
    Answers answers;
    vault.idToken(false, answers.callback());
    vault.idToken(true, answers.callback());
    // INVALID_REFRESH_TOKEN clears the tokens and the saved session, signals the end once, and
    // gives both waiting callers the sign-in-again message.
    refresher->complete(0, AuthError::fromApi(AuthAPIError::server(QStringLiteral("INVALID_REFRESH_TOKEN"))));
    EXPECT_FALSE(vault.tokens());
    EXPECT_FALSE(saved());
    EXPECT_EQ(sessionEnded, 1);
    ASSERT_EQ(answers.all().size(), 2u);
    for (const auto &answer : answers.all()) {
        ASSERT_TRUE(answer.error);
        EXPECT_EQ(answer.error->message(), QStringLiteral("Your session ended. Sign in again."));
    }
    Answers later;
    // After the end, even a forced request is answered at once with no token, and the refresh
    // count stays at 1.
    vault.idToken(true, later.callback());
    ASSERT_EQ(later.all().size(), 1u);
    EXPECT_FALSE(later.all()[0].idToken);
    EXPECT_EQ(refresher->count(), 1);
}

TEST_F(TokenVaultTest, OtherFailuresKeepTheSession)
{
    const AuthTokens tokens = member(QStringLiteral("u1"), 10);
    vault.adopt(tokens);
    // A transport failure, a malformed reply and an INTERNAL server error are each reported to the
    // caller but keep the session.
    const AuthError failures[] = {AuthError::transport(QNetworkReply::HostNotFoundError),
                                  AuthError::fromApi(AuthAPIError::malformed()),
                                  AuthError::fromApi(AuthAPIError::server(QStringLiteral("INTERNAL")))};
    int index = 0;
    for (const AuthError &failure : failures) {
        Answers answers;
        vault.idToken(false, answers.callback());
        // A failed refresh is not reused, so each new request starts a new one and the count
        // becomes index + 1.
        ASSERT_EQ(refresher->count(), index + 1); // each call after a failure starts anew
        refresher->complete(index++, failure);
        ASSERT_EQ(answers.all().size(), 1u);
        EXPECT_TRUE(answers.all()[0].error);
        EXPECT_EQ(vault.tokens(), tokens);
        EXPECT_EQ(saved(), tokens);
    }
    EXPECT_EQ(sessionEnded, 0);
}

TEST_F(TokenVaultTest, RefreshEndingAfterSignOutStoresNothing)
{
    vault.adopt(member(QStringLiteral("u1"), 10));
    Answers answers;
    vault.idToken(false, answers.callback());
    // Sign-out marks the refresh cancelled. A reply that arrives anyway still answers the waiting
    // caller, but nothing is stored or saved.
    vault.clear();
    EXPECT_TRUE(refresher->call(0).cancelled);
    const AuthTokens next = renewed(refresher->call(0).used, QStringLiteral("2"));
    refresher->complete(0, next); // its reply had arrived anyway
    EXPECT_FALSE(vault.tokens());
    EXPECT_FALSE(saved());
    ASSERT_EQ(answers.all().size(), 1u);
    EXPECT_EQ(answers.all()[0].idToken, next.idToken);
}

TEST_F(TokenVaultTest, LateRefreshOfEarlierMemberLeavesTheNewOneAlone)
{
    const AuthTokens ana = member(QStringLiteral("ana"), 10);
    const AuthTokens bo = member(QStringLiteral("bo"), 10);
    vault.adopt(ana);
    Answers anaAnswers;
    vault.idToken(false, anaAnswers.callback());
    vault.adopt(bo);
    // Adopting another member cancels the refresh started for the previous one.
    EXPECT_TRUE(refresher->call(0).cancelled);

    // Bo's own request does not join Ana's refresh.
    Answers boAnswers;
    vault.idToken(false, boAnswers.callback());
    ASSERT_EQ(refresher->count(), 2);
    EXPECT_EQ(refresher->call(1).used, bo);

    // Ana's refresh fails late with a session-ending code: Bo stays signed in,
    // and Bo's refresh stays the one in flight.
    refresher->complete(0, AuthError::fromApi(AuthAPIError::server(QStringLiteral("TOKEN_EXPIRED"))));
    EXPECT_EQ(vault.tokens(), bo);
    EXPECT_EQ(saved(), bo);
    EXPECT_EQ(sessionEnded, 0);
    // The second member's refresh is still pending after the first one's late failure.
    EXPECT_TRUE(vault.isRefreshing());
    ASSERT_EQ(anaAnswers.all().size(), 1u);
    EXPECT_TRUE(anaAnswers.all()[0].error);

    const AuthTokens boNext = renewed(bo, QStringLiteral("2"));
    refresher->complete(1, boNext);
    EXPECT_EQ(vault.tokens(), boNext);
    EXPECT_EQ(saved(), boNext);
    EXPECT_FALSE(vault.isRefreshing());
}

TEST_F(TokenVaultTest, LateSuccessOfEarlierMemberKeepsNewTokens)
{
    vault.adopt(member(QStringLiteral("ana"), 10));
    Answers answers;
    vault.idToken(false, answers.callback());
    const AuthTokens bo = member(QStringLiteral("bo"), 3600);
    vault.adopt(bo);
    // The late success belongs to the replaced member and is dropped, so the new member's tokens,
    // saved copy and user id stay.
    refresher->complete(0, renewed(refresher->call(0).used, QStringLiteral("2")));
    EXPECT_EQ(vault.tokens(), bo);
    EXPECT_EQ(saved(), bo);
    EXPECT_EQ(vault.userId(), QStringLiteral("bo"));
}

TEST_F(TokenVaultTest, RefreshMayChangeTheUserId)
{
    vault.adopt(member(QStringLiteral("u1"), 10));
    Answers answers;
    vault.idToken(false, answers.callback());
    AuthTokens next = renewed(refresher->call(0).used, QStringLiteral("2"));
    next.uid = QStringLiteral("u7");
    refresher->complete(0, next);
    // The user id follows the uid in the renewed tokens.
    EXPECT_EQ(vault.userId(), QStringLiteral("u7"));
}

// The real refresher against a stand-in secure-token service: ten callers on
// their own threads, one request on the wire.
TEST(TokenVaultWire, TenCallersOneRequest)
{
    // A fixed clock makes the tokens adopted below, which expire one second earlier, certainly
    // stale.
    Clock::set(QDateTime::fromSecsSinceEpoch(1'800'000'000, QTimeZone::utc()));
    SavedSession::useKeychain(std::make_shared<MemoryKeychain>(), true);
    LoopbackHttpServer server([](const LoopbackHttpServer::Request &request) {
        if (!request.target.startsWith("/v1/token"))
            return LoopbackHttpServer::Response{404, {}};
        return LoopbackHttpServer::Response{
            200, R"({"id_token":"fresh","refresh_token":"r2","expires_in":"3600","user_id":"u1"})"};
    });
    AppConfig::set(TestConfig::standIn(server.baseUrl()));
    {
        TokenVault vault(std::make_unique<ApiTokenRefresher>());
        vault.adopt(AuthTokens{QStringLiteral("u1"), {}, {}, QStringLiteral("stale"), QStringLiteral("r1"),
                               Clock::now().addSecs(-1)});
        Answers answers;
        std::vector<std::thread> threads;
        for (int i = 0; i < 10; ++i)
            threads.emplace_back([&] { vault.idToken(false, answers.callback()); });
        for (auto &thread : threads)
            thread.join();
        // Replies arrive through this thread's event loop, so it is pumped in 20 ms slices for up
        // to 30 seconds.
        QDeadlineTimer deadline(30000);
        while (answers.all().size() < 10 && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        ASSERT_EQ(answers.all().size(), 10u);
        for (const auto &answer : answers.all())
            EXPECT_EQ(answer.idToken, QStringLiteral("fresh"));
        // Ten callers, one request on the wire.
        EXPECT_EQ(server.requestCount(), 1);
        EXPECT_EQ(vault.tokens()->refreshToken, QStringLiteral("r2"));
    }
    // The clock and config are global, so they are reset for the tests that follow.
    Clock::reset();
    AppConfig::set(AppConfig::fromJson({}));
}

// Signing out while the real refresher waits for the service cancels its
// request: the waiting caller gets the cancellation, nothing is saved.
TEST(TokenVaultWire, SignOutCancelsTheRequestInFlight)
{
    Clock::set(QDateTime::fromSecsSinceEpoch(1'800'000'000, QTimeZone::utc()));
    auto keychain = std::make_shared<MemoryKeychain>();
    SavedSession::useKeychain(keychain, true);
    // The server never answers, so only a cancellation can end this request.
    LoopbackHttpServer server([](const auto &) { return LoopbackHttpServer::Response{200, {}, {}, true}; });
    AppConfig::set(TestConfig::standIn(server.baseUrl()));
    {
        TokenVault vault(std::make_unique<ApiTokenRefresher>());
        vault.adopt(AuthTokens{QStringLiteral("u1"), {}, {}, QStringLiteral("stale"), QStringLiteral("r1"),
                               Clock::now().addSecs(-1)});
        Answers answers;
        vault.idToken(false, answers.callback());
        QDeadlineTimer deadline(30000);
        // The test waits until the request has reached the server, so that sign-out cancels a
        // request actually in flight.
        while (server.requestCount() < 1 && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        ASSERT_EQ(server.requestCount(), 1);
        vault.clear();
        while (answers.all().empty() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        ASSERT_EQ(answers.all().size(), 1u);
        ASSERT_TRUE(answers.all()[0].error);
        // The caller receives the cancellation as a network error, and neither the vault nor the
        // keychain keeps a session.
        EXPECT_EQ(answers.all()[0].error->network, QNetworkReply::OperationCanceledError);
        EXPECT_FALSE(vault.tokens());
        EXPECT_FALSE(keychain->contains(QStringLiteral("session")));
    }
    Clock::reset();
    AppConfig::set(AppConfig::fromJson({}));
}

} // namespace
