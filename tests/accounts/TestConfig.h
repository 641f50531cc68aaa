#pragma once

#include "AppConfig.h"

#include <QString>

// Configurations that point every service at loopback stand-ins.
namespace TestConfig {

// Identity and secure-token services both at base (a stand-in server).
inline AppConfig standIn(const QString &base)
{
    AppConfig config = AppConfig::fromJson({});
    config.apiKey = QStringLiteral("test-key");
    config.bundleId = QStringLiteral("app.mirvon.tests");
    config.googleProviderId = QStringLiteral("google.com");
    config.idpRequestUri = QUrl(QStringLiteral("http://localhost"));
    config.identityUrl = QUrl(base);
    config.secureTokenUrl = QUrl(base);
    config.oauthAuthorizeUrl = QUrl(base);
    config.oauthTokenUrl = QUrl(base);
    config.oauthRedirectSchemePrefix = QStringLiteral("com.googleusercontent.apps");
    return config;
}

// The Auth emulator at "127.0.0.1:PORT".
inline AppConfig emulator(const QString &address)
{
    AppConfig config = standIn(QStringLiteral("http://") + address);
    config.identityUrl = QUrl(QStringLiteral("http://%1/identitytoolkit.googleapis.com").arg(address));
    config.secureTokenUrl = QUrl(QStringLiteral("http://%1/securetoken.googleapis.com").arg(address));
    return config;
}

} // namespace TestConfig
