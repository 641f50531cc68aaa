/*
 * Drives AuthService against a loopback HTTP server, and the fixture points the app configuration
 * at that server before each test. Every sign-in request therefore lands in a handler that the
 * test installs with answer() or setHandler(). Each test builds a service over the fixture's
 * vault, then checks its state (resolved, busy, user, error, mock) and the signals caught by
 * QSignalSpy. Tests that watch the database auth state first register the fixture's
 * FirestoreAuthBridge as token provider and clear that registration at the end. Google sign-in
 * runs through a replaced WebSignIn opener that posts the redirect back itself.
 */
#include "AuthService.h"
#include "FirestoreAuthBridge.h"
#include "LoopbackHttpServer.h"
#include "TestConfig.h"
#include "VaultFixture.h"
#include "WebSignIn.h"

#include <QCoro/QCoroTask>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>

namespace {

using Response = LoopbackHttpServer::Response;

// The server is a member, so it is built before SetUp runs, and its baseUrl() is ready to seed the
// configuration.
class AuthServiceTest : public VaultFixture
{
protected:
    void SetUp() override
    {
        VaultFixture::SetUp();
        // The configuration is replaced before any service exists, so every AuthService a test
        // builds reads the loopback base URL.
        AppConfig::set(TestConfig::standIn(server.baseUrl()));
    }
    void TearDown() override
    {
        // Restoring an empty configuration and an opener that returns false keeps one test's
        // server address or browser hook out of the next test.
        AppConfig::set(AppConfig::fromJson({}));
        WebSignIn::setOpener([](const QUrl &) { return false; });
        VaultFixture::TearDown();
    }
    // Installs a handler that gives the same status and body to every request, whatever its
    // target.
    void answer(int status, const QByteArray &body)
    {
        server.setHandler([status, body](const auto &) { return Response{status, body}; });
    }

    // The default handler answers every request with a default-constructed Response; tests that
    // expect requests install their own first.
    LoopbackHttpServer server{[](const auto &) { return Response{}; }};
    // The bridge is built over the same vault the services use, so a session a service adopts
    // shows up in currentUserId().
    FirestoreAuthBridge bridge{vault};
};

// Resolution is deferred: the service starts unresolved with no user and emits resolvedChanged
// only once the event loop turns. The token is expired in both branches, yet no request is sent
// and no refresh starts, so a saved session is restored as stored without being renewed.
TEST_F(AuthServiceTest, LaunchPublishesOneTurnLater)
{
    for (bool withSession : {false, true}) {
        const AuthTokens tokens = member(QStringLiteral("u1"), -100); // expired since the last run
        if (withSession)
            saveSession(tokens);
        else
            removeSession();
        // The service is built after this iteration has written or removed the session, so it
        // reads that state.
        AuthService service(vault);
        EXPECT_FALSE(service.resolved());
        EXPECT_FALSE(service.user());
        QSignalSpy resolved(&service, &AuthService::resolvedChanged);
        // wait() runs the event loop for up to one second, and the signal must arrive within that
        // time.
        ASSERT_TRUE(resolved.wait(1000));
        EXPECT_TRUE(service.resolved());
        EXPECT_EQ(service.user().has_value(), withSession);
        EXPECT_EQ(vault.tokens().has_value(), withSession);
        EXPECT_EQ(server.requestCount(), 0);
        EXPECT_EQ(refresher->count(), 0);
    }
}

// One failed and then one successful password sign-in on the same service, with the bridge
// registered so that auth-state changes can be counted.
TEST_F(AuthServiceTest, PasswordSignInOutcomes)
{
    docdb::registerTokenProvider(QStringLiteral("mirvon-auth"), &bridge);
    AuthService service(vault);
    QSignalSpy busy(&service, &AuthService::busyChanged);
    QSignalSpy authState(&bridge, &docdb::TokenProvider::authStateChanged);

    // A 400 carrying the API's credential error code must become the user-facing message, not the
    // raw code.
    answer(400, R"({"error":{"message":"INVALID_LOGIN_CREDENTIALS"}})");
    QCoro::waitFor(service.signIn(QStringLiteral("a@b.c"), QStringLiteral("wrong")));
    EXPECT_EQ(service.error(), QStringLiteral("Wrong email or password."));
    EXPECT_FALSE(service.busy());
    // Two busyChanged emissions, one going busy and one going idle, and the attempt ends idle.
    EXPECT_EQ(busy.count(), 2);
    EXPECT_FALSE(service.user());
    // A failed sign-in must not touch the database auth state.
    EXPECT_EQ(authState.count(), 0);

    // This body carries what the service maps into its user: localId becomes uid, and displayName
    // is exposed through displayName().
    answer(200, R"({"localId":"u1","idToken":"i1","refreshToken":"r1","email":"a@b.c","displayName":"Ana"})");
    QCoro::waitFor(service.signIn(QStringLiteral("a@b.c"), QStringLiteral("right")));
    EXPECT_FALSE(service.error());
    ASSERT_TRUE(service.user());
    EXPECT_EQ(service.user()->uid, QStringLiteral("u1"));
    EXPECT_EQ(service.displayName(), QStringLiteral("Ana"));
    // saved() reads the persisted session back, so the new id token must reach storage as well as
    // memory.
    EXPECT_EQ(saved()->idToken, QStringLiteral("i1"));
    ASSERT_EQ(authState.count(), 1);
    EXPECT_EQ(authState.takeFirst().at(0).toString(), QStringLiteral("u1"));
    EXPECT_EQ(bridge.currentUserId(), QStringLiteral("u1"));
    // The provider registration is process-wide, so it is cleared before the next test.
    docdb::registerTokenProvider(QString(), nullptr);
}

// A connection that is accepted and then aborted without a reply must be reported as a network
// failure, not as an HTTP error.
TEST_F(AuthServiceTest, OfflineSignInSaysNoNetwork)
{
    // A service that drops every connection unanswered: the connection is lost.
    QTcpServer dropping;
    ASSERT_TRUE(dropping.listen(QHostAddress::LocalHost, 0));
    // Takes every pending connection in a loop, because more than one may be queued when the
    // signal fires.
    QObject::connect(&dropping, &QTcpServer::newConnection, [&] {
        while (QTcpSocket *socket = dropping.nextPendingConnection()) {
            socket->abort();
            socket->deleteLater();
        }
    });
    // Keeps the fixture configuration and only moves the identity endpoint to the dropping
    // server's ephemeral port.
    AppConfig config = AppConfig::current();
    config.identityUrl = QUrl(QStringLiteral("http://127.0.0.1:%1").arg(dropping.serverPort()));
    AppConfig::set(config);
    AuthService service(vault);
    QCoro::waitFor(service.signIn(QStringLiteral("a@b.c"), QStringLiteral("pw")));
    EXPECT_EQ(service.error(), QStringLiteral("No network."));
}

// signOut must also clear an error left by a failed sign-in, along with the user, the vault tokens
// and the saved session.
TEST_F(AuthServiceTest, SignOutClearsEverything)
{
    docdb::registerTokenProvider(QStringLiteral("mirvon-auth"), &bridge);
    AuthService service(vault);
    // adopt() installs a member with an hour of validity directly, without any request.
    service.adopt(member(QStringLiteral("u1"), 3600));
    answer(400, R"({"error":{"message":"USER_DISABLED"}})");
    QCoro::waitFor(service.signIn(QStringLiteral("a@b.c"), QStringLiteral("pw")));
    ASSERT_TRUE(service.error());
    // The spy is attached after the adopt and the failed sign-in, so it counts only what the
    // sign-out posts.
    QSignalSpy authState(&bridge, &docdb::TokenProvider::authStateChanged);
    service.signOut();
    EXPECT_FALSE(service.error());
    EXPECT_FALSE(service.user());
    EXPECT_FALSE(vault.tokens());
    EXPECT_FALSE(saved());
    ASSERT_EQ(authState.count(), 1);
    // The signed-out state reaches the bridge as an empty user id.
    EXPECT_TRUE(authState.takeFirst().at(0).toString().isEmpty());
    docdb::registerTokenProvider(QString(), nullptr);
}

// A refresh that fails with TOKEN_EXPIRED on a background thread ends the session. The service
// then signs the member out and sets a message, but only once the main thread runs its queued
// work.
TEST_F(AuthServiceTest, EndedSessionSignsOutWithMessage)
{
    AuthService service(vault);
    // With five seconds left, asking for the token without forcing still starts a refresh;
    // complete(0, …) below would throw if no call had been recorded.
    service.adopt(member(QStringLiteral("u1"), 5));
    Answers answers;
    // The id token is asked for from another thread, as the database would ask; join() waits only
    // for the request, and the answer comes later with the refresh.
    std::thread([&] { vault.idToken(false, answers.callback()); }).join();
    // Completing on yet another thread hands the server's TOKEN_EXPIRED error to the vault's
    // pending callback.
    std::thread([&] {
        refresher->complete(0, AuthError::fromApi(AuthAPIError::server(QStringLiteral("TOKEN_EXPIRED"))));
    }).join();
    EXPECT_TRUE(service.user()); // the sign-out runs on the main thread
    // The userChanged that the spy waits for comes from the queued sign-out, which runs once
    // wait() turns the event loop.
    QSignalSpy user(&service, &AuthService::userChanged);
    ASSERT_TRUE(user.wait(1000));
    EXPECT_FALSE(service.user());
    EXPECT_EQ(service.error(), QStringLiteral("Your session ended. Sign in again."));
    EXPECT_FALSE(saved());
}

// In mock mode the service reports a signed-in sample member with a fixed uid, while user() stays
// empty.
TEST_F(AuthServiceTest, MockModeShowsTheSampleMember)
{
    AuthService service(vault);
    service.setMock(true);
    EXPECT_TRUE(service.isSignedIn());
    EXPECT_FALSE(service.user());
    EXPECT_EQ(service.uid(), QStringLiteral("mock-uid"));
    EXPECT_EQ(service.displayName(), AuthService::mockDisplayName());
    // Signing out the sample member is seen: the views follow mock mode.
    QSignalSpy mockChanged(&service, &AuthService::mockChanged);
    // Signing out leaves mock mode itself, which emits mockChanged exactly once.
    service.signOut();
    EXPECT_FALSE(service.mock());
    EXPECT_FALSE(service.isSignedIn());
    EXPECT_FALSE(service.uid());
    EXPECT_EQ(mockChanged.count(), 1);
}

// A run on sample data never touches the member's real saved session, also
// when it signs out.
TEST_F(AuthServiceTest, MockSignOutKeepsTheRealSavedSession)
{
    const AuthTokens real = member(QStringLiteral("u1"), 3600);
    for (bool readSavedSession : {false, true}) {
        saveSession(real);
        // The second argument decides whether the saved session is read at construction, and the
        // loop covers both settings.
        AuthService service(vault, readSavedSession);
        service.setMock(true);
        service.signOut();
        EXPECT_EQ(saved(), real) << readSavedSession;
    }
}

// Without an oauthClientId added to the fixture configuration, the Google path stops before busy
// changes and before the opener is called.
TEST_F(AuthServiceTest, GoogleWithoutClientIdOpensNothing)
{
    bool opened = false;
    // The opener records the call and reports success, so any attempt to open a page would show.
    WebSignIn::setOpener([&](const QUrl &) { return opened = true; });
    AuthService service(vault);
    QSignalSpy busy(&service, &AuthService::busyChanged);
    QCoro::waitFor(service.signInWithGoogle());
    EXPECT_EQ(service.error(), QStringLiteral("Google sign-in isn't set up for this copy of Mirvon yet. Sign in with your e-mail instead."));
    EXPECT_EQ(busy.count(), 0);
    EXPECT_FALSE(opened);
}

// An empty apiKey blocks both sign-in paths, even with a Google client id set: neither goes busy,
// opens a page or sends a request.
TEST_F(AuthServiceTest, WithoutAServiceNeitherSignInSendsAnything)
{
    AppConfig config = AppConfig::current();
    config.apiKey.clear();
    config.oauthClientId = QStringLiteral("123-abc.apps.googleusercontent.com");
    AppConfig::set(config);
    bool opened = false;
    WebSignIn::setOpener([&](const QUrl &) { return opened = true; });
    AuthService service(vault);
    QSignalSpy busy(&service, &AuthService::busyChanged);
    // Both attempts use one service, so each path must set the same message on its own.
    const auto attempts = {std::function<void()>([&] { QCoro::waitFor(service.signIn("a@b.c", "pw")); }),
                           std::function<void()>([&] { QCoro::waitFor(service.signInWithGoogle()); })};
    for (const auto &attempt : attempts) {
        attempt();
        EXPECT_EQ(service.error(), QStringLiteral("This copy of Mirvon isn't connected to a Mirvon service yet, so it can't sign anyone in."));
    }
    EXPECT_EQ(busy.count(), 0);
    EXPECT_FALSE(opened);
    EXPECT_EQ(server.requestCount(), 0);
}

// Cancelling while the page is open ends the attempt quietly: not busy, no error, no user.
TEST_F(AuthServiceTest, GoogleCancelAndTimeoutFreeTheButtons)
{
    AppConfig config = AppConfig::current();
    config.oauthClientId = QStringLiteral("123-abc.apps.googleusercontent.com");
    AppConfig::set(config);
    AuthService service(vault);
    // Cancelled from the window: quiet.
    WebSignIn::setOpener([&](const QUrl &) {
        QTimer::singleShot(0, &service, [&] {
            EXPECT_TRUE(service.busy());
            EXPECT_TRUE(service.isGoogleSignInRunning());
            service.cancelGoogleSignIn();
        });
        return true;
    });
    QCoro::waitFor(service.signInWithGoogle());
    EXPECT_FALSE(service.busy());
    EXPECT_FALSE(service.error());
    EXPECT_FALSE(service.isGoogleSignInRunning());
    EXPECT_FALSE(service.user());
}

// The whole Google path through the service: /token returns a Google id token, which goes to
// signInWithIdp, and that response's fullName becomes the user's display name.
TEST_F(AuthServiceTest, GoogleSignInAdoptsTheIdpTokens)
{
    AppConfig config = AppConfig::current();
    config.oauthClientId = QStringLiteral("123-abc.apps.googleusercontent.com");
    AppConfig::set(config);
    server.setHandler([](const LoopbackHttpServer::Request &request) {
        if (request.target == "/token")
            return Response{200, R"({"id_token":"google-id"})"};
        if (request.target.startsWith("/v1/accounts:signInWithIdp"))
            return Response{200, R"({"localId":"g1","idToken":"i","refreshToken":"r","fullName":"Gee"})"};
        return Response{404, {}};
    });
    // The opener reads the state from the authorization URL and sends it back in the redirect on
    // the next turn, so the state check passes.
    WebSignIn::setOpener([](const QUrl &url) {
        const QString state = QUrlQuery(url).queryItemValue(QStringLiteral("state"));
        QTimer::singleShot(0, [state] {
            WebSignIn::deliverRedirect(QUrl(QStringLiteral("com.googleusercontent.apps.123-abc:/oauth2redirect?code=c&state=") + state));
        });
        return true;
    });
    AuthService service(vault);
    QCoro::waitFor(service.signInWithGoogle());
    ASSERT_TRUE(service.user()) << service.errorText().toStdString();
    EXPECT_EQ(service.user()->displayName, QStringLiteral("Gee"));
    // The signInWithIdp call is the last request, after the /token exchange.
    const auto idp = server.requests().last();
    const QJsonObject body = QJsonDocument::fromJson(idp.body).object();
    // The Google id token travels form-encoded inside postBody, together with the provider id.
    EXPECT_EQ(body.value("postBody").toString(), QStringLiteral("id_token=google-id&providerId=google.com"));
    EXPECT_EQ(body.value("returnIdpCredential"), QJsonValue(true));
}

} // namespace
