/*
 * Turns AuthTokens into the compact JSON kept for a saved session and reads it back. Parsing
 * accepts only objects with string uid, idToken and refreshToken, plus an expiresAt in exactly the
 * shape toJson writes.
 */
#include "AuthTokens.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTimeZone>

namespace {

// T and Z are literals; toJson converts to UTC first, so the Z holds.
const char *const dateFormat = "yyyy-MM-ddTHH:mm:ssZ";

// A missing key, null or any non-string value gives none.
std::optional<QString> optionalText(const QJsonObject &object, const char *key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isString())
        return value.toString();
    return std::nullopt;
}

std::optional<QDateTime> parseDate(const QJsonValue &value)
{
    if (!value.isString())
        return std::nullopt;
    // Accepts only whole seconds with a trailing Z, so a value with a fraction or with an offset
    // in place of Z fails here before Qt parses it.
    static const QRegularExpression shape(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}Z$"));
    const QString text = value.toString();
    if (!shape.match(text).hasMatch())
        return std::nullopt;
    // Read in UTC from the start: a local reading would fail for a time that
    // falls in a daylight-saving gap of the member's zone.
    const QDateTime parsed = QDateTime::fromString(text, Qt::ISODate);
    // The shape alone lets through impossible values such as a month of 13, which Qt rejects.
    if (!parsed.isValid() || parsed.timeSpec() != Qt::UTC)
        return std::nullopt;
    return parsed;
}

} // namespace

bool AuthTokens::operator==(const AuthTokens &other) const
{
    return uid == other.uid && email == other.email && displayName == other.displayName
           && idToken == other.idToken && refreshToken == other.refreshToken
           && expiresAt == other.expiresAt;
}

QByteArray AuthTokens::toJson() const
{
    QJsonObject object;
    object.insert(QStringLiteral("uid"), uid);
    // Absent optional fields are left out rather than written as null; fromJson reads a missing
    // key as none.
    if (email)
        object.insert(QStringLiteral("email"), *email);
    if (displayName)
        object.insert(QStringLiteral("displayName"), *displayName);
    object.insert(QStringLiteral("idToken"), idToken);
    object.insert(QStringLiteral("refreshToken"), refreshToken);
    // Milliseconds are dropped, so a round trip gives an equal value only when expiresAt holds
    // whole seconds.
    object.insert(QStringLiteral("expiresAt"), expiresAt.toUTC().toString(QLatin1String(dateFormat)));
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<AuthTokens> AuthTokens::fromJson(const QByteArray &json)
{
    const QJsonDocument document = QJsonDocument::fromJson(json);
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const std::optional<QString> uid = optionalText(object, "uid");
    const std::optional<QString> idToken = optionalText(object, "idToken");
    const std::optional<QString> refreshToken = optionalText(object, "refreshToken");
    const std::optional<QDateTime> expiresAt = parseDate(object.value(QLatin1String("expiresAt")));
    if (!uid || !idToken || !refreshToken || !expiresAt)
        return std::nullopt;
    return AuthTokens{*uid, optionalText(object, "email"), optionalText(object, "displayName"),
                      *idToken, *refreshToken, *expiresAt};
}
