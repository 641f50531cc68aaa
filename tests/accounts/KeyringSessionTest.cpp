// The saved session in a real keyring, and Google sign-in with the redirect
// handed over by a later start, on a private bus (run through with-keyring.sh).
#include "AuthService.h"
#include "GoogleOAuth.h"
#include "LoopbackHttpServer.h"
#include "SavedSession.h"
#include "SingleInstance.h"
#include "TestConfig.h"
#include "TokenVault.h"
#include "VaultFixture.h"
#include "WebSignIn.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace {

using Response = LoopbackHttpServer::Response;
// The same string is the server attribute that secret-tool searches for and, through bundleId in
// SetUp, the name the app gives its keyring items, so both presence checks depend on the two
// matching.
const QString service = QStringLiteral("app.mirvon.tests.keyring");

// What an independent Secret Service client finds for our items.
QString keyringItems()
{
    QProcess tool;
    // Lists every item whose server attribute equals the service, so the test checks the keyring
    // through a separate Secret Service client and not through the code under test.
    tool.start(QStringLiteral("secret-tool"), {QStringLiteral("search"), QStringLiteral("--all"),
                                               QStringLiteral("server"), service});
    // The ten-second cap keeps a stuck bus from hanging the run; the text returned instead does
    // not contain the service name.
    if (!tool.waitForFinished(10000))
        return QStringLiteral("secret-tool did not finish");
    // Standard error is appended so that a tool failure shows up in the assertion message printed
    // with the result.
    return QString::fromUtf8(tool.readAllStandardOutput() + tool.readAllStandardError());
}

class KeyringSessionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Without a session bus address, the keyring calls below have no Secret Service to reach,
        // so the whole fixture stops here.
        ASSERT_FALSE(qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            << "run through tests/support/with-keyring.sh";
        // Every endpoint points at the loopback server, whose default handler answers only
        // password sign-in.
        AppConfig config = TestConfig::standIn(server.baseUrl());
        config.bundleId = service; // names the keyring items
        config.oauthClientId = QStringLiteral("123-abc.apps.googleusercontent.com");
        AppConfig::set(config);
        // The legacy session file lives in the temporary folder, so migration never reads or
        // deletes a file outside the test.
        SavedSession::useSessionFile(folder.filePath(QStringLiteral("Mirvon/session.json")));
    }
    // Puts back an opener that opens nothing, because the Google test installs a lambda that
    // captures its locals by reference and would otherwise outlive them.
    void TearDown() override { WebSignIn::setOpener([](const QUrl &) { return false; }); }

    // A fresh service object, as at a new launch, once it has resolved.
    std::unique_ptr<AuthService> launch(TokenVault &vault)
    {
        auto auth = std::make_unique<AuthService>(vault);
        // The spy is attached right after construction so the first resolvedChanged is not missed;
        // EXPECT is used because a fatal assertion cannot return the pointer.
        QSignalSpy resolved(auth.get(), &AuthService::resolvedChanged);
        EXPECT_TRUE(resolved.wait(5000));
        return auth;
    }

    QTemporaryDir folder;
    LoopbackHttpServer server{[](const LoopbackHttpServer::Request &request) {
        if (request.target.startsWith("/v1/accounts:signInWithPassword"))
            return Response{200, R"({"localId":"u1","idToken":"id-1","refreshToken":"r-1","email":"a@b.c","expiresIn":"3600"})"};
        return Response{404, {}};
    }};
};

TEST_F(KeyringSessionTest, SessionSurvivesARestartAndSignOutRemovesIt)
{
    TokenVault vault(std::make_unique<FakeRefresher>());
    {
        auto auth = launch(vault);
        EXPECT_FALSE(auth->user());
        QCoro::waitFor(auth->signIn(QStringLiteral("a@b.c"), QStringLiteral("pw")));
        ASSERT_TRUE(auth->user());
        // The pending write must reach the keyring before secret-tool looks, and before the
        // service and vault are torn down at the end of this block.
        SavedSession::flush();
    }
    EXPECT_TRUE(keyringItems().contains(service)) << keyringItems().toStdString();

    // A new vault and service model a new launch, so the user can only come from what the keyring
    // kept.
    TokenVault restarted(std::make_unique<FakeRefresher>());
    auto auth = launch(restarted);
    ASSERT_TRUE(auth->user());
    EXPECT_EQ(auth->user()->uid, QStringLiteral("u1"));
    EXPECT_EQ(auth->user()->email, QStringLiteral("a@b.c"));
    ASSERT_TRUE(restarted.tokens());
    EXPECT_EQ(restarted.tokens()->idToken, QStringLiteral("id-1"));
    EXPECT_EQ(restarted.tokens()->refreshToken, QStringLiteral("r-1"));

    auth->signOut();
    SavedSession::flush();
    // After sign-out and a flush, secret-tool must find no item, and a further launch must resolve
    // with nobody signed in.
    EXPECT_FALSE(keyringItems().contains(service)) << keyringItems().toStdString();
    TokenVault again(std::make_unique<FakeRefresher>());
    EXPECT_FALSE(launch(again)->user());
}

TEST_F(KeyringSessionTest, LegacyFileMovesIntoTheKeyring)
{
    // Email is absent and the expiry is a whole UTC second, so the JSON round trip can compare
    // equal.
    const AuthTokens tokens{QStringLiteral("u2"), std::nullopt, QStringLiteral("Bo"), QStringLiteral("id-2"),
                            QStringLiteral("r-2"), QDateTime::fromSecsSinceEpoch(1'900'000'000, QTimeZone::utc())};
    const QString legacy = sessionFileURL();
    QDir().mkpath(QFileInfo(legacy).path());
    QFile file(legacy);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(tokens.toJson());
    file.close();

    // The first load reads the plain file, moves it into the keyring and deletes the file; the
    // second load can then only succeed from the keyring.
    EXPECT_EQ(loadSession(), tokens);
    EXPECT_FALSE(QFile::exists(legacy));
    EXPECT_TRUE(keyringItems().contains(service));
    EXPECT_EQ(loadSession(), tokens); // now from the keyring
    // Removes the item again so the real keyring keeps nothing from this test.
    removeSession();
    SavedSession::flush();
}

// Google sign-in end to end: the browser is replaced by a later start of the
// app carrying the redirect URL, which hands it over the bus to this process.
TEST_F(KeyringSessionTest, GoogleRedirectHandedOverByALaterStart)
{
    const QString busName = QStringLiteral("app.mirvon.tests.handoff");
    SingleInstance instance(busName);
    // Claiming the name makes this process the first instance, so a later start under the same bus
    // name forwards its arguments here.
    ASSERT_TRUE(instance.claim());
    QObject::connect(&instance, &SingleInstance::argumentsReceived, [](const QStringList &arguments) {
        for (const QString &argument : arguments)
            WebSignIn::deliverRedirect(QUrl(argument));
    });

    // The opener stores the authorize URL here, so the token handler can compare its
    // code_challenge with the verifier sent later.
    QUrl page;
    server.setHandler([&](const LoopbackHttpServer::Request &request) {
        if (request.target == "/token") {
            const QUrlQuery form(QString::fromUtf8(request.body));
            // This is the PKCE check: the challenge derived from the posted code_verifier must
            // equal the one on the authorize page, otherwise the reply is invalid_grant.
            const bool proven = GoogleOAuth::codeChallenge(form.queryItemValue("code_verifier"))
                                == QUrlQuery(page).queryItemValue("code_challenge");
            return proven ? Response{200, R"({"id_token":"google-id"})"}
                          : Response{400, R"({"error":"invalid_grant","error_description":"PKCE mismatch"})"};
        }
        if (request.target.startsWith("/v1/accounts:signInWithIdp"))
            return Response{200, R"({"localId":"g1","idToken":"i","refreshToken":"r","displayName":"Gee"})"};
        return Response{404, {}};
    });
    QProcess later;
    WebSignIn::setOpener([&](const QUrl &url) {
        page = url;
        // The redirect copies redirect_uri and state from the page and adds a code with an encoded
        // slash, which must arrive at /token decoded as "4/0abc".
        const QString redirect = QUrlQuery(url).queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded)
                                 + QStringLiteral("?state=") + QUrlQuery(url).queryItemValue(QStringLiteral("state"))
                                 + QStringLiteral("&code=4%2F0abc");
        // The helper, started with the bus name and the redirect, plays the later start that the
        // browser would trigger.
        later.start(QStringLiteral(MIRVON_HANDOFF_HELPER), {busName, redirect});
        return true;
    });

    TokenVault vault(std::make_unique<FakeRefresher>());
    AuthService auth(vault);
    QCoro::waitFor(auth.signInWithGoogle());
    // The helper may already have exited by the time sign-in completes, so the test waits only
    // when it is still running.
    if (later.state() != QProcess::NotRunning) {
        ASSERT_TRUE(later.waitForFinished(10000));
    }
    EXPECT_EQ(later.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(later.exitCode(), 0);
    ASSERT_TRUE(auth.user()) << auth.errorText().toStdString();
    EXPECT_EQ(auth.user()->uid, QStringLiteral("g1"));
    EXPECT_FALSE(auth.busy());
    const auto exchange = server.requests();
    const auto token = std::find_if(exchange.begin(), exchange.end(), [](const auto &r) { return r.target == "/token"; });
    ASSERT_NE(token, exchange.end());
    // Confirms that the code from the redirect reached the token exchange fully decoded.
    EXPECT_EQ(QUrlQuery(QString::fromUtf8(token->body)).queryItemValue("code", QUrl::FullyDecoded), QStringLiteral("4/0abc"));
    auth.signOut();
    SavedSession::flush();
}

} // namespace
