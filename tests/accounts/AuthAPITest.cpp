/*
 * Unit tests for AuthAPI against a loopback HTTP server that records each request. Every fixture
 * test pins Clock to a fixed instant and points AppConfig at the server, and TearDown undoes both.
 * answer() swaps the server's handler so that the next requests get a given status and body, and
 * password() runs one sign-in to completion with QCoro::waitFor. The tests cover the request that
 * is sent, how error replies map to codes and messages, the parsing of reply fields and lifetimes,
 * refresh, and failures in the transport.
 */
#include "AuthAPI.h"
#include "Clock.h"
#include "LoopbackHttpServer.h"
#include "TestConfig.h"

#include <QCoro/QCoroTask>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimeZone>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace {

using Response = LoopbackHttpServer::Response;

class AuthAPITest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // With a fixed clock, expiry can be compared exactly with Clock::now().addSecs(n).
        Clock::set(QDateTime::fromSecsSinceEpoch(1'800'000'000));
        AppConfig::set(TestConfig::standIn(server.baseUrl()));
    }
    void TearDown() override
    {
        Clock::reset();
        // Resets the config from empty JSON so that no later test still targets this server.
        AppConfig::set(AppConfig::fromJson({}));
    }
    void answer(int status, const QByteArray &body)
    {
        // The handler captures status and body by value because it outlives this call.
        server.setHandler([status, body](const auto &) { return Response{status, body}; });
    }
    // The email has surrounding spaces so the tests can check that it is sent unchanged.
    AuthResult<AuthTokens> password() { return QCoro::waitFor(api.signInWithPassword(QStringLiteral(" a@b.c "), QStringLiteral("pw"))); }

    // Until answer() is called, every request gets a default-constructed Response.
    LoopbackHttpServer server{[](const auto &) { return Response{}; }};
    AuthAPI api;
};

TEST_F(AuthAPITest, PasswordRequestIsSentAsGiven)
{
    // expiresIn comes as the string "120", which gives an expiry 120 s after the pinned clock.
    answer(200, R"({"localId":"u1","idToken":"i","refreshToken":"r","email":"a@b.c","expiresIn":"120"})");
    const auto result = password();
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result.value->uid, QStringLiteral("u1"));
    EXPECT_EQ(result.value->expiresAt, Clock::now().addSecs(120));

    ASSERT_EQ(server.requestCount(), 1);
    const auto request = server.requests().first();
    EXPECT_EQ(request.method, "POST");
    // The API key from the test config travels as a query parameter, not as a header.
    EXPECT_EQ(request.target, "/v1/accounts:signInWithPassword?key=test-key");
    EXPECT_EQ(request.headers.value("x-ios-bundle-identifier"), "app.mirvon.tests");
    EXPECT_EQ(request.headers.value("content-type"), "application/json");
    const QJsonObject body = QJsonDocument::fromJson(request.body).object();
    EXPECT_EQ(body.value("email").toString(), QStringLiteral(" a@b.c ")); // not trimmed
    EXPECT_EQ(body.value("password").toString(), QStringLiteral("pw"));
    EXPECT_EQ(body.value("returnSecureToken"), QJsonValue(true));
}

TEST_F(AuthAPITest, ErrorRepliesGiveTheServiceCode)
{
    struct Case { int status; QByteArray body; QString code; QString message; };
    // Expected: the code is the message text before " : ", with spaces and tabs trimmed; ":::"
    // stays whole; a body that is not JSON or has no message gives HTTP_<status>. Known codes have
    // their own sentence, and the others read "Sign-in failed (code).", USER_NOT_FOUND included.
    const Case cases[] = {
        {400, R"({"error":{"message":"TOO_MANY_ATTEMPTS_TRY_LATER : Access disabled"}})",
         "TOO_MANY_ATTEMPTS_TRY_LATER", "Too many tries. Wait a minute."},
        {400, R"({"error":{"message":"INVALID_PASSWORD"}})", "INVALID_PASSWORD", "Wrong email or password."},
        {503, "Service Unavailable", "HTTP_503", "Sign-in failed (HTTP_503)."},
        {400, R"({"error":{"message":":::"}})", ":::", "Sign-in failed (:::)."},
        {400, R"({"error":{"message":" \tUSER_DISABLED\t: x"}})", "USER_DISABLED", "This account is disabled."},
        {500, R"({"error":{"code":500}})", "HTTP_500", "Sign-in failed (HTTP_500)."},
        {400, R"({"error":{"message":"USER_NOT_FOUND"}})", "USER_NOT_FOUND", "Sign-in failed (USER_NOT_FOUND)."},
    };
    for (const Case &c : cases) {
        // Each case installs its own reply before signing in again.
        answer(c.status, c.body);
        const auto result = password();
        ASSERT_FALSE(result.ok()) << c.body.constData();
        ASSERT_EQ(result.error->kind, AuthError::Kind::Api);
        EXPECT_EQ(result.error->api, AuthAPIError::server(c.code)) << c.body.constData();
        EXPECT_EQ(result.error->message(), c.message);
    }
}

TEST_F(AuthAPITest, SuccessWithoutRequiredFieldIsMalformed)
{
    // Without refreshToken the reply counts as malformed even with status 200.
    answer(200, R"({"localId":"u1","idToken":"i"})");
    const auto result = password();
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error->api, AuthAPIError::malformed());
    EXPECT_EQ(result.error->message(), QStringLiteral("Unexpected reply from the sign-in server."));
    // A malformed reply does not sign the member out.
    EXPECT_FALSE(result.error->endsSession());
}

TEST_F(AuthAPITest, SignInReplyFields)
{
    struct Case { QByteArray extra; std::optional<QString> displayName; std::optional<QString> email; };
    // An empty displayName falls back to fullName, and both empty give nullopt. An empty email
    // stays an empty string rather than nullopt. Values that are not strings are dropped.
    const Case cases[] = {
        {R"("displayName":"","fullName":"Ana Full")", QStringLiteral("Ana Full"), std::nullopt},
        {R"("displayName":"","fullName":"")", std::nullopt, std::nullopt},
        {R"("displayName":"Ana","fullName":"Other","email":"")", QStringLiteral("Ana"), QString()},
        {R"("displayName":7,"email":3)", std::nullopt, std::nullopt},
    };
    for (const Case &c : cases) {
        const QByteArray json = R"({"localId":"u","idToken":"i","refreshToken":"r",)" + c.extra + "}";
        // parseSignIn is a static call on a parsed object, so no server request is involved.
        const auto result = AuthAPI::parseSignIn(QJsonDocument::fromJson(json).object());
        ASSERT_TRUE(result.ok()) << json.constData();
        EXPECT_EQ(result.value->displayName, c.displayName) << json.constData();
        EXPECT_EQ(result.value->email, c.email) << json.constData();
    }
}

TEST(AuthAPISeconds, ReadsWholeNumbersOnly)
{
    struct Case { QJsonValue value; double seconds; };
    // Expected: JSON numbers are taken as they are. Strings such as "120", "2.5" or "1e3" parse,
    // but a leading space, a unit suffix, commas, "nan", "inf", an empty string, a boolean or a
    // missing value all give the fallback of 3600.
    const Case cases[] = {
        {QJsonValue(QStringLiteral("120")), 120}, {QJsonValue(90), 90}, {QJsonValue(QStringLiteral("2.5")), 2.5},
        {QJsonValue(), 3600}, {QJsonValue(QStringLiteral("")), 3600}, {QJsonValue(QStringLiteral(" 120")), 3600},
        {QJsonValue(QStringLiteral("120s")), 3600}, {QJsonValue(true), 3600}, {QJsonValue(QStringLiteral("1,5")), 3600},
        {QJsonValue(QStringLiteral("1,200")), 3600}, {QJsonValue(QStringLiteral("nan")), 3600},
        {QJsonValue(QStringLiteral("inf")), 3600}, {QJsonValue(QStringLiteral("-inf")), 3600},
        {QJsonValue(QStringLiteral("1e3")), 1000},
    };
    for (const Case &c : cases)
        EXPECT_EQ(AuthAPI::seconds(c.value), c.seconds) << QJsonDocument(QJsonArray{c.value}).toJson().constData();
}

// Lifetimes too long or too negative for a date: the expiry stops at the
// ends of what the saved session holds, and is saved and read back.
TEST_F(AuthAPITest, ExpiryStaysWithinWhatTheSavedSessionHolds)
{
    const QDateTime latest(QDate(9999, 12, 31), QTime(23, 59, 59), QTimeZone::utc());
    const QDateTime earliest(QDate(1, 1, 1), QTime(0, 0), QTimeZone::utc());
    struct Case { QJsonValue lifetime; QDateTime expiresAt; };
    // Lifetimes such as "1e17", 3e11 (over 9000 years) or 1e300 seconds clamp to the latest date,
    // "-1e17" clamps to the earliest, and "nan" falls back to one hour after now.
    const Case cases[] = {
        {QJsonValue(QStringLiteral("1e17")), latest}, {QJsonValue(3e11), latest}, {QJsonValue(1e300), latest},
        {QJsonValue(QStringLiteral("-1e17")), earliest}, {QJsonValue(QStringLiteral("nan")), Clock::now().addSecs(3600)},
    };
    for (const Case &c : cases) {
        QJsonObject reply{{"localId", "u"}, {"idToken", "i"}, {"refreshToken", "r"}, {"expiresIn", c.lifetime}};
        const auto result = AuthAPI::parseSignIn(reply);
        ASSERT_TRUE(result.ok());
        EXPECT_EQ(result.value->expiresAt, c.expiresAt) << QJsonDocument(reply).toJson().constData();
        // Converting to JSON and back must give equal tokens, so the clamped dates survive saving.
        EXPECT_EQ(AuthTokens::fromJson(result.value->toJson()), *result.value) << result.value->toJson().constData();
    }
}

TEST_F(AuthAPITest, RefreshKeepsIdentityAndTakesNewUserId)
{
    // The refresh token contains '/' and '+' to check that it is form-encoded correctly.
    AuthTokens current{QStringLiteral("u1"), QStringLiteral("a@b.c"), QStringLiteral("Ana"),
                       QStringLiteral("old-id"), QStringLiteral("old/refresh+token"), Clock::now()};
    // The refresh endpoint replies with snake_case fields; expires_in "3000" gives an expiry 3000
    // s after the pinned clock.
    answer(200, R"({"id_token":"new-id","refresh_token":"new-r","expires_in":"3000"})");
    auto result = QCoro::waitFor(api.refresh(current));
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result.value->uid, QStringLiteral("u1"));
    EXPECT_EQ(result.value->idToken, QStringLiteral("new-id"));
    EXPECT_EQ(result.value->refreshToken, QStringLiteral("new-r"));
    EXPECT_EQ(result.value->email, current.email);
    EXPECT_EQ(result.value->displayName, current.displayName);
    EXPECT_EQ(result.value->expiresAt, Clock::now().addSecs(3000));

    const auto request = server.requests().last();
    EXPECT_EQ(request.target, "/v1/token?key=test-key");
    EXPECT_EQ(request.headers.value("content-type"), "application/x-www-form-urlencoded");
    const QUrlQuery form(QString::fromUtf8(request.body));
    EXPECT_EQ(form.queryItemValue("grant_type"), QStringLiteral("refresh_token"));
    // Decoding fully lets the '+' and '/' be compared as the original characters.
    EXPECT_EQ(form.queryItemValue("refresh_token", QUrl::FullyDecoded), current.refreshToken);

    // A user_id in the reply replaces the uid, but a displayName in the reply is ignored in favour
    // of the current one.
    answer(200, R"({"id_token":"i2","refresh_token":"r2","user_id":"u9","displayName":"x"})");
    result = QCoro::waitFor(api.refresh(current));
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result.value->uid, QStringLiteral("u9"));
    EXPECT_EQ(result.value->displayName, current.displayName);

    // A refresh reply without refresh_token is malformed.
    answer(200, R"({"id_token":"i2"})");
    result = QCoro::waitFor(api.refresh(current));
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error->api, AuthAPIError::malformed());
}

TEST_F(AuthAPITest, NoApiKeyStillSends)
{
    AppConfig config = AppConfig::current();
    config.apiKey.clear();
    AppConfig::set(config);
    answer(200, R"({"localId":"u1","idToken":"i","refreshToken":"r"})");
    ASSERT_TRUE(password().ok());
    // An empty key is still sent as an empty "key=" parameter.
    EXPECT_EQ(server.requests().last().target, "/v1/accounts:signInWithPassword?key=");
}

TEST_F(AuthAPITest, PlainHttpOnlyToLoopback)
{
    AppConfig config = AppConfig::current();
    // Plain http to a host that is not loopback is refused before any request goes out, and the
    // message does not repeat the host.
    config.identityUrl = QUrl(QStringLiteral("http://identity.example.com"));
    AppConfig::set(config);
    const auto result = password();
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error->kind, AuthError::Kind::Transport);
    EXPECT_EQ(server.requestCount(), 0);
    EXPECT_FALSE(result.error->message().contains(QStringLiteral("example.com")));
}

TEST_F(AuthAPITest, UnreachableServiceIsATransportError)
{
    AppConfig config = AppConfig::current();
    // Listening on port 0 gets a free port, and closing it again leaves nothing listening there,
    // so the connection is refused.
    QTcpServer closed;
    closed.listen(QHostAddress::LocalHost, 0);
    const quint16 port = closed.serverPort();
    closed.close();
    config.identityUrl = QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port));
    AppConfig::set(config);
    const auto result = password();
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error->kind, AuthError::Kind::Transport);
    EXPECT_EQ(result.error->message(), QStringLiteral("Could not connect to the server."));
}

TEST(AuthErrorMessage, NetworkFailuresReadNoNetwork)
{
    // Each of these network reply codes reads as the same short message.
    for (auto code : {QNetworkReply::HostNotFoundError, QNetworkReply::TimeoutError,
                      QNetworkReply::RemoteHostClosedError, QNetworkReply::TemporaryNetworkFailureError})
        EXPECT_EQ(AuthError::transport(code).message(), QStringLiteral("No network.")) << code;
}

TEST(AuthAPIErrorTest, EndsSessionOnlyForItsCodes)
{
    // Each of these service codes ends the session.
    for (const char *code : {"TOKEN_EXPIRED", "USER_DISABLED", "USER_NOT_FOUND", "INVALID_REFRESH_TOKEN",
                             "INVALID_GRANT_TYPE", "MISSING_REFRESH_TOKEN"})
        EXPECT_TRUE(AuthAPIError::server(QString::fromLatin1(code)).endsSession()) << code;
    // The match is case-sensitive: "token_expired" does not end the session, and neither does an
    // HTTP fallback code.
    for (const char *code : {"INVALID_LOGIN_CREDENTIALS", "token_expired", "HTTP_503"})
        EXPECT_FALSE(AuthAPIError::server(QString::fromLatin1(code)).endsSession()) << code;
    EXPECT_FALSE(AuthAPIError::malformed().endsSession());
}

} // namespace
