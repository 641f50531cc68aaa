/*
 * Checks FirestoreAuthBridge's getToken answers as the database sees them: asked from a worker
 * thread and answered through a callback with a token, an error or neither. ask() runs that
 * exchange and lets a test finish a pending refresh on the main thread while the answer is still
 * outstanding. Auth-state changes sent through the static postAuthStateChange reach a bridge only
 * while it is registered.
 */
#include "FirestoreAuthBridge.h"
#include "VaultFixture.h"

#include <QSignalSpy>
#include <QThreadPool>

#include <latch>
#include <thread>

namespace {

// One answer of the bridge, with the thread it came on.
struct BridgeAnswer
{
    // Token and error both empty means a signed-out answer; thread records which thread ran the
    // callback.
    std::optional<docdb::TokenProvider::Token> token;
    std::optional<docdb::Error> error;
    std::thread::id thread;
};

class FirestoreAuthBridgeTest : public VaultFixture
{
protected:
    // Asks from a thread of its own, as the database does.
    BridgeAnswer ask(bool force, std::function<void()> whileWaiting = {})
    {
        BridgeAnswer answer;
        // The latch lets the main thread wait for a callback that may fire after the asking thread
        // has ended.
        std::latch done(1);
        // The asking thread is joined at once. getToken must therefore return without waiting for
        // a refresh, or whileWaiting could never run to complete it.
        std::thread([&] {
            bridge.getToken(force, [&](std::optional<docdb::TokenProvider::Token> token, std::optional<docdb::Error> error) {
                answer = {token, error, std::this_thread::get_id()};
                done.count_down();
            });
        }).join();
        // whileWaiting runs on the main thread between the request and the answer, which is where
        // tests complete a refresh.
        if (whileWaiting)
            whileWaiting();
        done.wait();
        // An answer given from the main thread can come while the bridge's
        // task is still in the vault: the test's vault must outlive it.
        QThreadPool::globalInstance()->waitForDone();
        return answer;
    }

    FirestoreAuthBridge bridge{vault};
};

TEST_F(FirestoreAuthBridgeTest, SignedOutAnswersNeitherTokenNorError)
{
    EXPECT_TRUE(bridge.currentUserId().isEmpty());
    const BridgeAnswer answer = ask(false);
    EXPECT_FALSE(answer.token);
    EXPECT_FALSE(answer.error);
    // Even the signed-out answer is delivered off the main thread.
    EXPECT_NE(answer.thread, std::this_thread::get_id());
}

// A token valid for an hour comes straight from the vault with no refresh, while a forced request
// starts one, and that refresh's result becomes the answer.
TEST_F(FirestoreAuthBridgeTest, FreshTokenWithoutRequestForcedWithOne)
{
    const AuthTokens tokens = member(QStringLiteral("u1"), 3600);
    vault.adopt(tokens);
    EXPECT_EQ(bridge.currentUserId(), QStringLiteral("u1"));
    BridgeAnswer answer = ask(false);
    ASSERT_TRUE(answer.token);
    EXPECT_EQ(answer.token->idToken, tokens.idToken);
    EXPECT_EQ(answer.token->userId, QStringLiteral("u1"));
    EXPECT_EQ(refresher->count(), 0);

    const AuthTokens next = renewed(tokens, QStringLiteral("2"));
    answer = ask(true, [&] {
        refresher->waitForCount(1);
        refresher->complete(0, next);
    });
    ASSERT_TRUE(answer.token);
    EXPECT_EQ(answer.token->idToken, next.idToken);
}

TEST_F(FirestoreAuthBridgeTest, EndedSessionReachesTheDatabaseAsAnError)
{
    // Ten seconds left is short enough that an unforced request still refreshes; otherwise
    // waitForCount(1) would never return.
    vault.adopt(member(QStringLiteral("u1"), 10));
    const BridgeAnswer answer = ask(false, [&] {
        refresher->waitForCount(1);
        refresher->complete(0, AuthError::fromApi(AuthAPIError::server(QStringLiteral("TOKEN_EXPIRED"))));
    });
    EXPECT_FALSE(answer.token);
    ASSERT_TRUE(answer.error);
    // The ended session reaches the database as Unauthenticated, and it also empties the vault and
    // the bridge's user id.
    EXPECT_EQ(answer.error->code, docdb::Error::Unauthenticated);
    EXPECT_EQ(answer.error->description, QStringLiteral("Your session ended. Sign in again."));
    EXPECT_FALSE(vault.tokens());
    EXPECT_TRUE(bridge.currentUserId().isEmpty());
}

TEST_F(FirestoreAuthBridgeTest, AuthStateReachesOnlyTheRegisteredProvider)
{
    // The spy is attached before registration, to show that a change posted to an unregistered
    // bridge is dropped rather than queued, since the count later stays at 2.
    QSignalSpy changes(&bridge, &docdb::TokenProvider::authStateChanged);
    FirestoreAuthBridge::postAuthStateChange(member(QStringLiteral("u1"), 3600));
    EXPECT_EQ(changes.count(), 0); // not registered: nothing is posted

    docdb::registerTokenProvider(QStringLiteral("mirvon-auth"), &bridge);
    EXPECT_EQ(FirestoreAuthBridge::registered(), &bridge);
    FirestoreAuthBridge::postAuthStateChange(member(QStringLiteral("u1"), 3600));
    FirestoreAuthBridge::postAuthStateChange(std::nullopt);
    ASSERT_EQ(changes.count(), 2);
    EXPECT_EQ(changes.at(0).at(0).toString(), QStringLiteral("u1"));
    EXPECT_TRUE(changes.at(1).at(0).toString().isEmpty());
    docdb::registerTokenProvider(QString(), nullptr);
}

} // namespace
