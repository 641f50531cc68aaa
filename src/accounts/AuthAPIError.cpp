/*
 * Turns the service's error codes into text for the member and decides which codes end the
 * session. A Malformed error has no code and never ends the session.
 */
#include "AuthAPIError.h"

#include <QStringList>

QString AuthAPIError::errorDescription() const
{
    if (kind == Kind::Malformed)
        return QStringLiteral("Unexpected reply from the sign-in server.");
    // These four codes all give the same wrong-credentials message.
    static const QStringList wrongCredentials = {
        QStringLiteral("INVALID_LOGIN_CREDENTIALS"), QStringLiteral("INVALID_PASSWORD"),
        QStringLiteral("EMAIL_NOT_FOUND"), QStringLiteral("INVALID_EMAIL")};
    if (wrongCredentials.contains(code))
        return QStringLiteral("Wrong email or password.");
    if (code == QLatin1String("TOO_MANY_ATTEMPTS_TRY_LATER"))
        return QStringLiteral("Too many tries. Wait a minute.");
    if (code == QLatin1String("USER_DISABLED"))
        return QStringLiteral("This account is disabled.");
    if (code == QLatin1String("OPERATION_NOT_ALLOWED"))
        return QStringLiteral("That sign-in method is turned off for this project.");
    if (code == QLatin1String("TOKEN_EXPIRED") || code == QLatin1String("INVALID_REFRESH_TOKEN"))
        return QStringLiteral("Your session ended. Sign in again.");
    // Codes not matched above are shown as they are; for example, send's "HTTP_503" gives "Sign-in
    // failed (HTTP_503).".
    return QStringLiteral("Sign-in failed (") + code + QStringLiteral(").");
}

bool AuthAPIError::endsSession() const
{
    static const QStringList ending = {
        QStringLiteral("TOKEN_EXPIRED"), QStringLiteral("USER_DISABLED"),
        QStringLiteral("USER_NOT_FOUND"), QStringLiteral("INVALID_REFRESH_TOKEN"),
        QStringLiteral("INVALID_GRANT_TYPE"), QStringLiteral("MISSING_REFRESH_TOKEN")};
    // Only listed Server codes return true. Codes such as TOO_MANY_ATTEMPTS_TRY_LATER leave the
    // session in place.
    return kind == Kind::Server && ending.contains(code);
}
