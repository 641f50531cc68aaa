/*
 * Checks how AppConfig is built: from the compiled-in resource alone, with a user JSON file
 * overriding single keys, and from JSON for the OAuth client id. It also checks which service URLs
 * and emulator hosts are accepted. Each test that loads points XDG_CONFIG_HOME at a fresh
 * temporary directory, so no real user config is read, and unsets it at the end.
 */
#include "AppConfig.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(AppConfig, TheCompiledInResourceNamesNoServiceSoTheAppStartsInMockMode)
{
    QTemporaryDir home;
    // QStandardPaths takes the config location from XDG_CONFIG_HOME; the directory is empty, so no
    // user file exists.
    qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
    const AppConfig config = AppConfig::load();
    EXPECT_FALSE(config.isServiceConfigured());
    EXPECT_TRUE(AppConfig::isAcceptableServiceUrl(config.identityUrl));
    EXPECT_TRUE(AppConfig::isAcceptableServiceUrl(config.secureTokenUrl));
    EXPECT_TRUE(AppConfig::isAcceptableServiceUrl(config.webAppUrl));
    EXPECT_FALSE(config.usesFirestoreEmulator());
    // It names an empty client id, so the sign-in form shows Google and says
    // it is not set up.
    EXPECT_EQ(config.oauthClientId, QString());
    qunsetenv("XDG_CONFIG_HOME");
}

TEST(AppConfig, TheUserFileOverridesSingleKeys)
{
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
    QDir().mkpath(home.filePath(QStringLiteral("mirvon")));
    // load() reads mirvon/mirvon-config.json under the config location; the file names only three
    // keys.
    QFile file(home.filePath(QStringLiteral("mirvon/mirvon-config.json")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"({"projectId": "demo-mirvon", "apiKey": "k", "firestoreEmulatorHost": "127.0.0.1:8080"})");
    file.close();

    const AppConfig config = AppConfig::load();
    EXPECT_EQ(config.projectId, QStringLiteral("demo-mirvon"));
    EXPECT_TRUE(config.isServiceConfigured());
    EXPECT_TRUE(config.usesFirestoreEmulator());
    // Keys the file does not name keep the resource's values.
    EXPECT_EQ(config.identityUrl, QUrl(QStringLiteral("https://identitytoolkit.googleapis.com")));
    qunsetenv("XDG_CONFIG_HOME");
}

// A named client id of any value offers Google sign-in; only an absent or
// mistyped one does not.
TEST(AppConfig, TheOAuthClientIdIsPresentWhenNamedEvenEmpty)
{
    // A missing key, a number or null gives no client id; an empty string gives a present but
    // empty one.
    struct Case { const char *json; std::optional<QString> clientId; };
    const Case cases[] = {
        {R"({})", std::nullopt}, {R"({"oauthClientId": 5})", std::nullopt}, {R"({"oauthClientId": null})", std::nullopt},
        {R"({"oauthClientId": ""})", QString()}, {R"({"oauthClientId": "1-a.apps"})", QStringLiteral("1-a.apps")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(AppConfig::fromJson(QJsonDocument::fromJson(c.json).object()).oauthClientId, c.clientId) << c.json;
}

TEST(AppConfig, PlaintextIsAllowedOnlyTowardsLoopback)
{
    struct Case
    {
        const char *url;
        bool acceptable;
    } cases[] = {
        {"https://identitytoolkit.googleapis.com", true},
        {"http://127.0.0.1:9099", true},
        {"http://localhost:9099/x", true},
        {"http://[::1]:9099", true},
        {"http://127.0.0.2:80", true},
        {"http://10.0.0.5:9099", false},
        {"http://example.com", false},
        {"http://127.0.0.1.example.com", false},
        {"ftp://127.0.0.1", false},
        {"not a url", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(AppConfig::isAcceptableServiceUrl(QUrl(QString::fromLatin1(c.url))), c.acceptable) << c.url;

    // The emulator host follows the same loopback rule: a LAN host is ignored and localhost is
    // used.
    AppConfig config;
    config.firestoreEmulatorHost = QStringLiteral("192.168.1.2:8080");
    EXPECT_FALSE(config.usesFirestoreEmulator());
    config.firestoreEmulatorHost = QStringLiteral("localhost:8080");
    EXPECT_TRUE(config.usesFirestoreEmulator());
}
