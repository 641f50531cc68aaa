#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

// What a sign-in or a token refresh yields: who the member is, the short-lived
// ID token the database is given, the refresh token that renews it, and when
// the ID token stops being valid.
struct AuthTokens
{
    QString uid;
    std::optional<QString> email;
    std::optional<QString> displayName;
    QString idToken;
    QString refreshToken;
    QDateTime expiresAt; // UTC

    bool operator==(const AuthTokens &other) const;

    // The saved-session form: a compact JSON object; expiresAt in whole
    // seconds, "yyyy-MM-ddTHH:mm:ssZ".
    QByteArray toJson() const;
    // None when the bytes are not such an object or a required key is missing
    // or mistyped.
    static std::optional<AuthTokens> fromJson(const QByteArray &json);
};
