/*
 * Builds the app's configuration from a JSON file in the resources. A user file in the config
 * location then replaces keys one by one, and fromJson copies each known key into an AppConfig.
 * current loads once under a mutex and caches the result, and set replaces the cached value. The
 * helpers accept https service URLs anywhere, but plain http only on a loopback host.
 */
#include "AppConfig.h"

#include <QFile>
#include <QHostAddress>
#include <QJsonDocument>
#include <QMutex>
#include <QStandardPaths>

#include <optional>

namespace {

QJsonObject readObject(const QString &path)
{
    QFile file(path);
    // A missing or unreadable file gives an empty object, so a missing override file leaves the
    // defaults as they are.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    // Invalid JSON, or JSON that is not an object, also gives an empty object.
    return document.isObject() ? document.object() : QJsonObject();
}

QString text(const QJsonObject &object, const char *key)
{
    // A missing or non-string value gives an empty string.
    return object.value(QLatin1String(key)).toString();
}

QUrl url(const QJsonObject &object, const char *key)
{
    // StrictMode leaves text it cannot parse as an invalid QUrl instead of correcting it.
    return QUrl(text(object, key), QUrl::StrictMode);
}

QMutex currentMutex;
std::optional<AppConfig> currentConfig;

} // namespace

AppConfig AppConfig::fromJson(const QJsonObject &object)
{
    AppConfig config;
    config.projectId = text(object, "projectId");
    config.apiKey = text(object, "apiKey");
    // Set only when the value is a string; otherwise the field keeps AppConfig's default.
    if (const QJsonValue clientId = object.value(QLatin1String("oauthClientId")); clientId.isString())
        config.oauthClientId = clientId.toString();
    config.bundleId = text(object, "bundleId");
    config.googleProviderId = text(object, "googleProviderId");
    config.idpRequestUri = url(object, "idpRequestUri");
    config.identityUrl = url(object, "identityUrl");
    config.secureTokenUrl = url(object, "secureTokenUrl");
    config.oauthAuthorizeUrl = url(object, "oauthAuthorizeUrl");
    config.oauthTokenUrl = url(object, "oauthTokenUrl");
    config.oauthRedirectSchemePrefix = text(object, "oauthRedirectSchemePrefix");
    config.firestoreHost = text(object, "firestoreHost");
    config.firestoreEmulatorHost = text(object, "firestoreEmulatorHost");
    config.webAppUrl = url(object, "webAppUrl");
    config.faviconUrl = url(object, "faviconUrl");
    config.updateFeedUrl = url(object, "updateFeedUrl");
    return config;
}

AppConfig AppConfig::load()
{
    QJsonObject merged = readObject(QStringLiteral(":/mirvon-config.json"));
    const QString overridePath = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                                 + QStringLiteral("/mirvon/mirvon-config.json");
    const QJsonObject overrides = readObject(overridePath);
    // Top-level keys are replaced whole, so a nested object in the override is not merged into the
    // default one.
    for (auto it = overrides.begin(); it != overrides.end(); ++it)
        merged.insert(it.key(), it.value());
    return fromJson(merged);
}

const AppConfig &AppConfig::current()
{
    QMutexLocker lock(&currentMutex);
    // Loaded on the first call only; later calls return the cache until set replaces it.
    if (!currentConfig)
        currentConfig = load();
    return *currentConfig;
}

void AppConfig::set(const AppConfig &config)
{
    QMutexLocker lock(&currentMutex);
    currentConfig = config;
}

bool AppConfig::usesFirestoreEmulator() const
{
    if (firestoreEmulatorHost.isEmpty())
        return false;
    // The host may carry a port, so a scheme is prefixed to let QUrl split them. For example,
    // localhost:8080 yields the host localhost.
    const QUrl parsed(QStringLiteral("http://") + firestoreEmulatorHost);
    return parsed.isValid() && isLoopbackHost(parsed.host());
}

bool AppConfig::isAcceptableServiceUrl(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    if (url.scheme() == QLatin1String("https"))
        return true;
    // Plain http is allowed only to a loopback host.
    return url.scheme() == QLatin1String("http") && isLoopbackHost(url.host());
}

bool AppConfig::isLoopbackHost(const QString &host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}
