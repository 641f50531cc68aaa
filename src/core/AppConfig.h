#pragma once

#include <QJsonObject>
#include <QString>
#include <QUrl>

#include <optional>

// The service settings the program runs against: the compiled-in resource
// `:/mirvon-config.json`, with any key overridden by the file of the same name
// in <XDG config>/mirvon/. No key, id or host is written anywhere else.
struct AppConfig
{
    QString projectId;
    QString apiKey;
    // Present when the configuration names it, of any value: Google sign-in
    // is offered then, and needs a non-empty one to work.
    std::optional<QString> oauthClientId;
    QString bundleId;
    QString googleProviderId;
    QUrl idpRequestUri;
    QUrl identityUrl;
    QUrl secureTokenUrl;
    QUrl oauthAuthorizeUrl;
    QUrl oauthTokenUrl;
    QString oauthRedirectSchemePrefix;
    // "host:port" of the database service; TLS is always verified there.
    QString firestoreHost;
    // "host:port" of a database emulator; used only when it names a loopback
    // address, and then spoken to without TLS.
    QString firestoreEmulatorHost;
    QUrl webAppUrl;
    QUrl faviconUrl;
    QUrl updateFeedUrl;

    static AppConfig fromJson(const QJsonObject &object);
    // Resource merged with the user's override file.
    static AppConfig load();

    // The process-wide configuration: load() on first use, or what set() gave.
    static const AppConfig &current();
    static void set(const AppConfig &config);

    // A project and an API key are given, so the real service can be used.
    bool isServiceConfigured() const { return !projectId.isEmpty() && !apiKey.isEmpty(); }
    // The emulator setting names a loopback host.
    bool usesFirestoreEmulator() const;

    // An http URL is allowed only towards a loopback host; everything else is https.
    static bool isAcceptableServiceUrl(const QUrl &url);
    static bool isLoopbackHost(const QString &host);
};
