/*
 * Tests GoogleOAuth's PKCE pieces and its sign-in flow: random verifier and state strings, the
 * S256 code challenge, the redirect scheme taken from the client id, the authorization URL,
 * redirect parsing, and the code-for-token exchange against a loopback server. The flow tests
 * replace the browser either through WebSignIn's opener hook or through FakeBrowser for the
 * system-browser path. The opener hook receives the authorization URL and can post a redirect back
 * with deliverRedirect on the next event-loop turn. Each fixture test uses client id
 * 123-abc.apps.googleusercontent.com, so the expected redirect scheme is
 * com.googleusercontent.apps.123-abc.
 */
#include "FakeBrowser.h"
#include "GoogleOAuth.h"
#include "LoopbackHttpServer.h"
#include "TestConfig.h"
#include "WebSignIn.h"

#include <QCoro/QCoroTask>
#include <QTimer>
#include <QUrlQuery>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

using Response = LoopbackHttpServer::Response;
// The 66 characters a random string may contain: 26 upper-case letters, 26 lower-case letters, 10
// digits and four marks.
const QByteArray alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~";

TEST(GoogleOAuthPkce, VerifierStateAndChallengeShapes)
{
    // Fifty draws make it likely that a faulty generator shows a stray character.
    for (int i = 0; i < 50; ++i) {
        const QString verifier = GoogleOAuth::randomString(GoogleOAuth::verifierLength);
        ASSERT_EQ(verifier.size(), 64);
        for (QChar c : verifier)
            ASSERT_TRUE(alphabet.contains(char(c.unicode()))) << verifier.toStdString();
        const QString challenge = GoogleOAuth::codeChallenge(verifier);
        // 43 characters is how a 32-byte digest comes out in base64url without padding, since 256
        // bits / 6 bits per character rounds up to 43.
        ASSERT_EQ(challenge.size(), 43);
        for (QChar c : challenge)
            ASSERT_TRUE(c.isLetterOrNumber() || c == u'-' || c == u'_') << challenge.toStdString();
    }
    EXPECT_EQ(GoogleOAuth::randomString(GoogleOAuth::stateLength).size(), 16);
    // Two 64-character draws are expected to differ, and equal ones would mean the generator
    // repeats.
    EXPECT_NE(GoogleOAuth::randomString(64), GoogleOAuth::randomString(64));
    // The worked example of RFC 7636, appendix B.
    EXPECT_EQ(GoogleOAuth::codeChallenge(QStringLiteral("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk")),
              QStringLiteral("E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM"));
}

TEST(GoogleOAuthPkce, RandomCharactersAreSpreadOverTheAlphabet)
{
    // Every character must be reachable; a biased or truncated draw misses some.
    QSet<QChar> seen;
    // 66 × 200 = 13,200 characters gives about 200 expected per symbol, so a uniform draw that
    // misses any of the 66 is vanishingly unlikely.
    const QString sample = GoogleOAuth::randomString(66 * 200);
    for (QChar c : sample)
        seen.insert(c);
    EXPECT_EQ(seen.size(), 66);
}

class GoogleOAuthTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        AppConfig config = TestConfig::standIn(server.baseUrl());
        // The client id is set over the loopback configuration, so redirect schemes and token
        // requests in these tests all derive from it.
        config.oauthClientId = QStringLiteral("123-abc.apps.googleusercontent.com");
        AppConfig::set(config);
    }
    void TearDown() override
    {
        WebSignIn::setOpener([](const QUrl &) { return false; });
        AppConfig::set(AppConfig::fromJson({}));
    }
    void answer(int status, const QByteArray &body)
    {
        server.setHandler([status, body](const auto &) { return Response{status, body}; });
    }

    LoopbackHttpServer server{[](const auto &) { return Response{}; }};
};

TEST_F(GoogleOAuthTest, RedirectSchemeFromClientId)
{
    // The scheme is the fixed com.googleusercontent.apps prefix plus the first non-empty
    // dot-separated part of the client id: .lead.dot gives lead, while "..." and an empty id have
    // no such part and give no scheme.
    struct Case { const char *clientId; std::optional<QString> scheme; };
    const Case cases[] = {
        {"123-abc.apps.googleusercontent.com", QStringLiteral("com.googleusercontent.apps.123-abc")},
        {"plainid", QStringLiteral("com.googleusercontent.apps.plainid")},
        {".lead.dot", QStringLiteral("com.googleusercontent.apps.lead")},
        {"...", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case &c : cases) {
        AppConfig config = AppConfig::current();
        config.oauthClientId = QString::fromLatin1(c.clientId);
        AppConfig::set(config);
        EXPECT_EQ(GoogleOAuth::redirectScheme(), c.scheme) << c.clientId;
    }
}

TEST_F(GoogleOAuthTest, AuthorizationUrlItemsInOrder)
{
    // The query items must appear in exactly this order, with spaces as %20 while the colon and
    // slash of the redirect URI stay literal.
    const auto url = GoogleOAuth::authorizationUrl(QStringLiteral("cid"), QStringLiteral("s.x:/oauth2redirect"),
                                                   QStringLiteral("chal"), QStringLiteral("st"));
    ASSERT_TRUE(url);
    EXPECT_EQ(url->path(), QStringLiteral("/o/oauth2/v2/auth"));
    EXPECT_EQ(url->query(QUrl::FullyEncoded),
              QStringLiteral("client_id=cid&redirect_uri=s.x:/oauth2redirect&response_type=code"
                             "&scope=openid%20email%20profile&code_challenge=chal&code_challenge_method=S256"
                             "&state=st&prompt=select_account"));
}

TEST_F(GoogleOAuthTest, RedirectMustCarryTheStateAndACode)
{
    // The accepted cases carry exactly one state equal to the expected value and a code item with
    // '='. The code is percent-decoded (a%2Fb gives a/b), and an empty value is still accepted. A
    // duplicated state, a bare key, an error answer or a missing item is refused.
    struct Case { const char *redirect; std::optional<QString> code; };
    const Case cases[] = {
        {"s:/oauth2redirect?state=good&code=abc", QStringLiteral("abc")},
        {"s:/oauth2redirect?code=a%2Fb&state=good", QStringLiteral("a/b")},
        {"s:/oauth2redirect?state=good&code=", QString()},
        {"s:/oauth2redirect?state=bad&state=good&code=abc", std::nullopt},
        {"s:/oauth2redirect?state=good", std::nullopt},
        {"s:/oauth2redirect?state=good&code", std::nullopt},
        {"s:/oauth2redirect?state&code=abc", std::nullopt},
        {"s:/oauth2redirect?code=abc", std::nullopt},
        {"s:/oauth2redirect", std::nullopt},
        {"s:/oauth2redirect?error=access_denied&state=good", std::nullopt},
    };
    for (const Case &c : cases) {
        const auto result = GoogleOAuth::codeFromRedirect(QUrl(QString::fromLatin1(c.redirect)), QStringLiteral("good"));
        if (c.code) {
            ASSERT_TRUE(result.ok()) << c.redirect;
            EXPECT_EQ(*result.value, *c.code) << c.redirect;
        } else {
            ASSERT_FALSE(result.ok()) << c.redirect;
            // Every refusal gives the same message, whatever was missing.
            EXPECT_EQ(result.error->message(), QStringLiteral("Google didn't send back a sign-in code."));
        }
    }
}

TEST_F(GoogleOAuthTest, ExchangeOutcomes)
{
    // Only a 200 whose body has id_token succeeds, so even a 201 with one fails. A failure names
    // error_description when present, otherwise error, otherwise "no id_token".
    struct Case { int status; QByteArray body; std::optional<QString> idToken; QString message; };
    const Case cases[] = {
        {200, R"({"id_token":"gid","access_token":"a"})", QStringLiteral("gid"), {}},
        {200, R"({"access_token":"a"})", std::nullopt, "Google sign-in failed (no id_token)."},
        {400, R"({"error":"invalid_grant","error_description":"Bad code."})", std::nullopt, "Google sign-in failed (Bad code.)."},
        {400, R"({"error":"invalid_grant"})", std::nullopt, "Google sign-in failed (invalid_grant)."},
        {201, R"({"id_token":"gid"})", std::nullopt, "Google sign-in failed (no id_token)."},
        {500, "oops", std::nullopt, "Google sign-in failed (no id_token)."},
    };
    GoogleOAuth google(nullptr);
    for (const Case &c : cases) {
        answer(c.status, c.body);
        const auto result = QCoro::waitFor(google.exchange(QStringLiteral("the code"), QStringLiteral("ver"),
                                                           QStringLiteral("cid"), QStringLiteral("s:/oauth2redirect")));
        if (c.idToken) {
            ASSERT_TRUE(result.ok()) << c.body.constData();
            EXPECT_EQ(*result.value, *c.idToken);
        } else {
            ASSERT_FALSE(result.ok()) << c.body.constData();
            EXPECT_EQ(result.error->message(), c.message);
        }
    }
    const auto request = server.requests().first();
    EXPECT_EQ(request.target, "/token");
    EXPECT_FALSE(request.headers.contains("x-ios-bundle-identifier"));
    // The form fields go in a fixed order, and the space in the code is sent as %20.
    EXPECT_EQ(request.body, "code=the%20code&client_id=cid&redirect_uri=s:/oauth2redirect"
                            "&grant_type=authorization_code&code_verifier=ver");
}

// The whole flow with the browser replaced: the "page" answers with the state
// it was given, and the token stand-in checks the verifier against the
// challenge of the page's URL.
TEST_F(GoogleOAuthTest, FlowEndToEnd)
{
    QUrl opened;
    // The handler recomputes the challenge from the posted verifier and compares it with the one
    // in the opened page's URL. The test passes only if a single verifier ties the page and the
    // exchange together.
    server.setHandler([&](const LoopbackHttpServer::Request &request) {
        const QUrlQuery form(QString::fromUtf8(request.body));
        const QUrlQuery page(opened);
        const bool matches = GoogleOAuth::codeChallenge(form.queryItemValue("code_verifier"))
                                 == page.queryItemValue("code_challenge")
                             && form.queryItemValue("code") == QStringLiteral("c0de");
        return matches ? Response{200, R"({"id_token":"google-id"})"} : Response{400, R"({"error":"invalid_grant"})"};
    });
    WebSignIn::setOpener([&](const QUrl &url) {
        opened = url;
        const QString state = QUrlQuery(url).queryItemValue(QStringLiteral("state"));
        QTimer::singleShot(0, [state] {
            WebSignIn::deliverRedirect(QUrl(QStringLiteral("com.googleusercontent.apps.123-abc:/oauth2redirect?state=")
                                            + state + QStringLiteral("&code=c0de")));
        });
        return true;
    });
    GoogleOAuth google(nullptr);
    const auto result = QCoro::waitFor(google.signIn());
    ASSERT_TRUE(result.ok()) << result.error->message().toStdString();
    EXPECT_EQ(*result.value, QStringLiteral("google-id"));
    const QUrlQuery page(opened);
    EXPECT_EQ(page.queryItemValue("redirect_uri"), QStringLiteral("com.googleusercontent.apps.123-abc:/oauth2redirect"));
    EXPECT_EQ(page.queryItemValue("code_challenge_method"), QStringLiteral("S256"));
}

TEST_F(GoogleOAuthTest, WrongStateOrMissingCodeIsRefused)
{
    // Two redirects that must be refused: a state other than the page's, and the page's own state
    // with no code. %1 is replaced by the real state inside the opener.
    for (const QString &query : {QStringLiteral("state=forged&code=c0de"), QStringLiteral("state=%1")}) {
        WebSignIn::setOpener([query](const QUrl &url) {
            const QString state = QUrlQuery(url).queryItemValue(QStringLiteral("state"));
            QTimer::singleShot(0, [query, state] {
                WebSignIn::deliverRedirect(QUrl(QStringLiteral("com.googleusercontent.apps.123-abc:/oauth2redirect?")
                                                + QString(query).replace(QStringLiteral("%1"), state)));
            });
            return true;
        });
        GoogleOAuth google(nullptr);
        const auto result = QCoro::waitFor(google.signIn());
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error->message(), QStringLiteral("Google didn't send back a sign-in code."));
    }
    EXPECT_EQ(server.requestCount(), 0); // nothing was exchanged
}

// Three ways an attempt ends without a redirect: the opener returns false, the parent window
// closes, or the timeout runs out. Only the closed window counts as a cancelled Google sign-in.
TEST_F(GoogleOAuthTest, EndsWithoutARedirect)
{
    struct Case { const char *name; bool opens; QString message; };
    const Case cases[] = {
        {"browser cannot open", false, QStringLiteral("Google sign-in failed (could not open the browser).")},
        {"member closes the window", true, QStringLiteral("Sign-in was cancelled.")},
        {"page times out", true, QStringLiteral("Google didn't send back a sign-in code.")},
    };
    for (const Case &c : cases) {
        QWidget window;
        window.show();
        // The case name decides the behaviour, so only the second case closes the window.
        const bool close = QByteArray(c.name).contains("closes");
        WebSignIn::setOpener([&](const QUrl &) {
            if (close)
                QTimer::singleShot(0, &window, &QWidget::close);
            return c.opens;
        });
        GoogleOAuth google(&window);
        // The closing case gets a minute, so the close ends it rather than the timer; the others
        // time out after 50 ms.
        google.setTimeout(std::chrono::milliseconds(close ? 60000 : 50));
        const auto result = QCoro::waitFor(google.signIn());
        ASSERT_FALSE(result.ok()) << c.name;
        EXPECT_EQ(result.error->message(), c.message) << c.name;
        EXPECT_EQ(result.error->isCancelledGoogleSignIn(), close) << c.name;
    }
}

// The system browser as xdg-open: an exit status other than 0, or no xdg-open,
// ends the attempt at once, long before the page would time out; a browser
// that takes the page leaves it waiting.
TEST_F(GoogleOAuthTest, SystemBrowserThatTakesNoPageEndsTheAttemptAtOnce)
{
    // With no opener set, the page goes to the system browser launcher, which FakeBrowser takes
    // over with the case's exit code; no exit code means no launcher at all.
    WebSignIn::setOpener({});
    struct Case { const char *name; std::optional<int> exitCode; std::chrono::milliseconds timeout; QString message; };
    const Case cases[] = {
        {"no browser takes the page", 3, std::chrono::minutes(5),
         QStringLiteral("Google sign-in failed (could not open the browser).")},
        {"no xdg-open", std::nullopt, std::chrono::minutes(5),
         QStringLiteral("Google sign-in failed (could not open the browser).")},
        {"a browser takes the page", 0, std::chrono::milliseconds(1500),
         QStringLiteral("Google didn't send back a sign-in code.")},
    };
    for (const Case &c : cases) {
        FakeBrowser browser(c.exitCode);
        GoogleOAuth google(nullptr);
        google.setTimeout(c.timeout);
        const auto result = QCoro::waitFor(google.signIn());
        ASSERT_FALSE(result.ok()) << c.name;
        EXPECT_EQ(result.error->message(), c.message) << c.name;
        // The URL is checked only when a launcher ran, which includes exit code 0, because
        // has_value() is what is tested.
        if (c.exitCode) {
            // The whole page address as one argument, its query intact.
            const QUrl page(browser.receivedUrl());
            EXPECT_EQ(page.host(), QUrl(AppConfig::current().oauthAuthorizeUrl).host()) << c.name;
            EXPECT_EQ(QUrlQuery(page).queryItemValue(QStringLiteral("prompt")), QStringLiteral("select_account"));
        }
    }
}

// deliverRedirect returns false when no session is waiting, and an open session also ignores a
// redirect whose scheme does not match, so only cancel() ends it here.
TEST_F(GoogleOAuthTest, RedirectOfAnotherSchemeIsIgnored)
{
    // Before any session is open, even a well-formed redirect is refused.
    EXPECT_FALSE(WebSignIn::deliverRedirect(QUrl(QStringLiteral("com.googleusercontent.apps.123-abc:/x?state=a&code=b"))));
    WebSignIn session(nullptr);
    WebSignIn::setOpener([](const QUrl &) { return true; });
    bool delivered = true;
    QTimer::singleShot(0, [&] {
        delivered = WebSignIn::deliverRedirect(QUrl(QStringLiteral("evil:/oauth2redirect?code=x")));
        session.cancel();
    });
    // The 30-second timeout outlasts the test, so the Cancelled outcome shows that cancel() ended
    // the open, not the timeout or the foreign redirect.
    const auto result = QCoro::waitFor(session.open(QUrl(QStringLiteral("http://127.0.0.1/")), QStringLiteral("good"),
                                                    std::chrono::seconds(30)));
    EXPECT_FALSE(delivered);
    EXPECT_EQ(result.outcome, WebSignIn::Outcome::Cancelled);
}

} // namespace
