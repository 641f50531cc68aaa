// Against the Auth emulator (and the database emulator with security rules):
// the identity client, the vault's refresh and the token's use by the database.
#include "AuthAPI.h"
#include "AuthService.h"
#include "FirestoreAuthBridge.h"
#include "MemoryKeychain.h"
#include "Peers.h"
#include "SavedSession.h"
#include "TestConfig.h"
#include "TokenVault.h"

#include <QCoro/QCoroTask>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTimer>
#include <QUuid>

#include <gtest/gtest.h>

#include <latch>

namespace {

// The HTTP status and JSON body of one helper request; status 0 if none arrived.
struct Reply
{
    int status = 0;
    QJsonObject body;
};

// A plain REST call from the test itself (seeding, reading back).
Reply call(const QByteArray &verb, const QUrl &url, const QByteArray &bearer = {}, const QJsonObject &body = {})
{
    // A network manager per call keeps this helper independent of the code under test.
    QNetworkAccessManager network;
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    if (!bearer.isEmpty())
        request.setRawHeader("Authorization", "Bearer " + bearer);
    QNetworkReply *reply = network.sendCustomRequest(request, verb, QJsonDocument(body).toJson());
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // If no reply finishes within 30 s, the loop quits anyway; the status attribute is then
    // missing and reads as 0.
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    loop.exec();
    // A body that is not a JSON object parses to an empty object.
    Reply out{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
              QJsonDocument::fromJson(reply->readAll()).object()};
    reply->deleteLater();
    return out;
}

// Runs the event loop until done() holds or the time is up.
template<typename Done>
bool waitUntil(Done done, int timeoutMs = 30000)
{
    // Each pass processes events for at most 20 ms, so the deadline is checked often.
    QDeadlineTimer deadline(timeoutMs);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // done() is checked once more so that a condition met at the deadline still counts.
    return done();
}

class AuthEmulatorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Fails the test if no auth emulator address is known.
        address = Peers::address(QStringLiteral("auth"));
        ASSERT_FALSE(address.isEmpty());
        AppConfig::set(TestConfig::emulator(address));
        // Saved sessions go to an in-memory keychain owned by the fixture.
        SavedSession::useKeychain(keychain, true);
    }
    void TearDown() override { AppConfig::set(AppConfig::fromJson({})); }

    // A new member with a unique e-mail address.
    QString signUp(const QString &password, QString *email)
    {
        *email = QStringLiteral("m-%1@example.com").arg(QUuid::createUuid().toString(QUuid::Id128));
        // Sign-up goes straight to the emulator's REST path, not through AuthAPI; the UUID in the
        // address keeps reruns from colliding.
        const Reply reply = call("POST",
            QUrl(QStringLiteral("http://%1/identitytoolkit.googleapis.com/v1/accounts:signUp?key=k").arg(address)), {},
            QJsonObject{{"email", *email}, {"password", password}, {"returnSecureToken", true}});
        EXPECT_EQ(reply.status, 200) << QJsonDocument(reply.body).toJson().constData();
        // Returns an empty uid if sign-up failed; the EXPECT above has already recorded the
        // failure.
        return reply.body.value("localId").toString();
    }

    QString address;
    std::shared_ptr<MemoryKeychain> keychain = std::make_shared<MemoryKeychain>();
    AuthAPI api;
};

TEST_F(AuthEmulatorTest, PasswordSignIn)
{
    QString email;
    const QString uid = signUp(QStringLiteral("secret-1"), &email);
    const auto ok = QCoro::waitFor(api.signInWithPassword(email, QStringLiteral("secret-1")));
    ASSERT_TRUE(ok.ok()) << ok.error->message().toStdString();
    EXPECT_EQ(ok.value->uid, uid);
    EXPECT_EQ(ok.value->email, email);
    EXPECT_FALSE(ok.value->idToken.isEmpty());
    // The real token lifetime must be well over 3000 s from now.
    EXPECT_GT(ok.value->expiresAt, QDateTime::currentDateTimeUtc().addSecs(3000));

    const auto wrong = QCoro::waitFor(api.signInWithPassword(email, QStringLiteral("secret-2")));
    ASSERT_FALSE(wrong.ok());
    EXPECT_EQ(wrong.error->kind, AuthError::Kind::Api);
    EXPECT_EQ(wrong.error->message(), QStringLiteral("Wrong email or password."));

    // An unknown account gets the same message as a wrong password.
    const auto unknown = QCoro::waitFor(api.signInWithPassword(QStringLiteral("nobody@example.com"), QStringLiteral("x")));
    ASSERT_FALSE(unknown.ok());
    EXPECT_EQ(unknown.error->message(), QStringLiteral("Wrong email or password."));
}

TEST_F(AuthEmulatorTest, ServiceShowsWrongPassword)
{
    QString email;
    signUp(QStringLiteral("secret-1"), &email);
    TokenVault vault(std::make_unique<ApiTokenRefresher>());
    AuthService service(vault);
    // The service reports failure through error() rather than through the awaited result.
    QCoro::waitFor(service.signIn(email, QStringLiteral("nope")));
    EXPECT_EQ(service.error(), QStringLiteral("Wrong email or password."));
    EXPECT_FALSE(service.user());
    QCoro::waitFor(service.signIn(email, QStringLiteral("secret-1")));
    EXPECT_FALSE(service.error());
    ASSERT_TRUE(service.user());
    EXPECT_EQ(service.email(), email);
}

TEST_F(AuthEmulatorTest, GoogleIdTokenThroughIdp)
{
    const QString sub = QUuid::createUuid().toString(QUuid::Id128);
    const QString claims = QStringLiteral(R"({"sub":"%1","email":"g-%1@example.com","email_verified":true,"name":"Gee Oh"})").arg(sub);
    const auto result = QCoro::waitFor(api.signInWithIdp(claims));
    ASSERT_TRUE(result.ok()) << result.error->message().toStdString();
    EXPECT_FALSE(result.value->uid.isEmpty());
    EXPECT_EQ(result.value->email, QStringLiteral("g-%1@example.com").arg(sub));
    EXPECT_EQ(result.value->displayName, QStringLiteral("Gee Oh"));
    // The same Google account signs in as the same member again.
    const auto again = QCoro::waitFor(api.signInWithIdp(claims));
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(again.value->uid, result.value->uid);
}

TEST_F(AuthEmulatorTest, RefreshAndRefusedRefresh)
{
    QString email;
    const QString uid = signUp(QStringLiteral("secret-1"), &email);
    const auto signedIn = QCoro::waitFor(api.signInWithPassword(email, QStringLiteral("secret-1")));
    ASSERT_TRUE(signedIn.ok());
    const auto refreshed = QCoro::waitFor(api.refresh(*signedIn.value));
    ASSERT_TRUE(refreshed.ok()) << refreshed.error->message().toStdString();
    EXPECT_EQ(refreshed.value->uid, uid);
    EXPECT_EQ(refreshed.value->email, email);
    EXPECT_FALSE(refreshed.value->idToken.isEmpty());

    // A copy with a forged refresh token must be refused.
    AuthTokens bad = *signedIn.value;
    bad.refreshToken = QStringLiteral("not-a-refresh-token");
    const auto refused = QCoro::waitFor(api.refresh(bad));
    ASSERT_FALSE(refused.ok());
    // The refusal's code must be one that ends the session; it is printed on failure.
    EXPECT_TRUE(refused.error->endsSession()) << refused.error->api.code.toStdString();
}

// A saved session whose refresh token the service refuses: the first token
// request ends it and the member is signed out with the message.
TEST_F(AuthEmulatorTest, RefusedRefreshEndsTheSession)
{
    QString email;
    signUp(QStringLiteral("secret-1"), &email);
    const auto signedIn = QCoro::waitFor(api.signInWithPassword(email, QStringLiteral("secret-1")));
    ASSERT_TRUE(signedIn.ok());
    // The session is already expired and has a refresh token the service refuses, so the first
    // token request has to refresh and fail.
    AuthTokens stale = *signedIn.value;
    stale.refreshToken = QStringLiteral("revoked");
    stale.expiresAt = QDateTime::currentDateTimeUtc().addSecs(-10);
    saveSession(stale);

    TokenVault vault(std::make_unique<ApiTokenRefresher>());
    AuthService service(vault);
    QSignalSpy user(&service, &AuthService::userChanged);
    // The service publishes the saved user asynchronously; wait up to 2 s for userChanged.
    ASSERT_TRUE(user.wait(2000)); // published from the saved session
    ASSERT_TRUE(service.user());

    FirestoreAuthBridge bridge(vault);
    std::optional<docdb::Error> error;
    bool answered = false;
    // The callback hands its result to the service's thread via invokeMethod, so the flags are set
    // on the thread where waitUntil polls them.
    bridge.getToken(false, [&](std::optional<docdb::TokenProvider::Token> token, std::optional<docdb::Error> e) {
        QMetaObject::invokeMethod(&service, [&, token, e] {
            answered = true;
            error = e;
            EXPECT_FALSE(token);
        });
    });
    // Waits both for the token answer and for the service to sign the member out.
    ASSERT_TRUE(waitUntil([&] { return answered && !service.user(); }));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->description, QStringLiteral("Your session ended. Sign in again."));
    EXPECT_EQ(service.error(), QStringLiteral("Your session ended. Sign in again."));
    // The ended session is also removed from storage.
    EXPECT_FALSE(loadSession());
}

// The token the bridge hands out admits the member to their own documents
// only, under the database emulator's security rules.
TEST_F(AuthEmulatorTest, DatabaseRulesAdmitOnlyTheMember)
{
    const QString database = Peers::address(QStringLiteral("firestore_rules"));
    ASSERT_FALSE(database.isEmpty());
    // A random project id keeps documents from other runs out of this test.
    const QString project = QStringLiteral("demo-rules-%1").arg(QUuid::createUuid().toString(QUuid::Id128).left(8));
    auto document = [&](const QString &path) {
        return QUrl(QStringLiteral("http://%1/v1/projects/%2/databases/(default)/documents/%3").arg(database, project, path));
    };
    QString anaEmail, boEmail;
    const QString ana = signUp(QStringLiteral("pw-ana-1"), &anaEmail);
    const QString bo = signUp(QStringLiteral("pw-bo-12"), &boEmail);
    const QJsonObject fields{{"fields", QJsonObject{{"title", QJsonObject{{"stringValue", "note"}}}}}};
    // Seeds one note for each member; both writes must succeed before the service signs in.
    ASSERT_EQ(call("PATCH", document("users/" + ana + "/notes/n1"), "owner", fields).status, 200);
    ASSERT_EQ(call("PATCH", document("users/" + bo + "/notes/n1"), "owner", fields).status, 200);

    TokenVault vault(std::make_unique<ApiTokenRefresher>());
    AuthService service(vault);
    QCoro::waitFor(service.signIn(anaEmail, QStringLiteral("pw-ana-1")));
    ASSERT_TRUE(service.user());

    FirestoreAuthBridge bridge(vault);
    // The bridge already reports the signed-in uid, before any token is requested.
    EXPECT_EQ(bridge.currentUserId(), ana);
    std::optional<docdb::TokenProvider::Token> token;
    // A latch signals the callback, and waitUntil polls it with try_wait while events keep
    // running.
    std::latch done(1);
    bridge.getToken(true, [&](std::optional<docdb::TokenProvider::Token> t, std::optional<docdb::Error>) {
        token = t;
        done.count_down();
    });
    ASSERT_TRUE(waitUntil([&] { return done.try_wait(); }));
    ASSERT_TRUE(token);
    EXPECT_EQ(token->userId, ana);
    // The id token the bridge handed out is sent as the bearer in the calls below.
    const QByteArray bearer = token->idToken.toUtf8();

    EXPECT_EQ(call("GET", document("users/" + ana + "/notes/n1"), bearer).status, 200);
    EXPECT_EQ(call("PATCH", document("users/" + ana + "/notes/n2"), bearer, fields).status, 200);
    // Reading or writing the other member's documents with this token is forbidden.
    EXPECT_EQ(call("GET", document("users/" + bo + "/notes/n1"), bearer).status, 403);
    EXPECT_EQ(call("PATCH", document("users/" + bo + "/notes/n2"), bearer, fields).status, 403);
    EXPECT_EQ(call("GET", document("users/" + ana + "/notes/n1")).status, 403); // no token at all
}

} // namespace
