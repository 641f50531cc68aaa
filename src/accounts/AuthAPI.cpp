/*
 * Talks to the identity and secure-token services over HTTP. Each public call builds a request
 * with makeRequest, posts a JSON or form body through send, and turns the JSON reply into tokens
 * or an AuthError. send records each reply in m_inFlight so abortAll can reach it, applies a
 * timeout, and maps a missing HTTP status to a transport error and a non-2xx status to the
 * service's error code. Expiry times are the current clock plus a lifetime in seconds, clamped to
 * the years 1 to 9999.
 */
#include "AuthAPI.h"

#include "AppConfig.h"
#include "Clock.h"
#include "ReplyTimeout.h"

#include <QCoro/QCoroNetworkReply>
#include <QJsonDocument>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimeZone>

#include <algorithm>
#include <cmath>

namespace {

// Sixty seconds per request, handed to ReplyTimeout in send.
constexpr int requestTimeoutMs = 60000;

// The saved session writes years of four digits: an expiry stays within them.
const qint64 earliestExpiryMs = QDateTime(QDate(1, 1, 1), QTime(0, 0), QTimeZone::utc()).toMSecsSinceEpoch();
const qint64 latestExpiryMs = QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59), QTimeZone::utc()).toMSecsSinceEpoch();

// The sum is done in double so a huge or negative lifetime cannot overflow qint64 before clamping.
// For example, now = 1,000,000 ms with "3600" gives 4,600,000 ms, and a lifetime of 1e300 is
// clamped to the last second of 9999.
QDateTime expiryFrom(const QJsonValue &lifetime)
{
    const double millis = double(Clock::nowMillis()) + AuthAPI::seconds(lifetime) * 1000.0;
    const double kept = std::clamp(millis, double(earliestExpiryMs), double(latestExpiryMs));
    return QDateTime::fromMSecsSinceEpoch(qint64(kept), QTimeZone::utc());
}

} // namespace

AuthAPI::AuthAPI(QObject *parent)
    : QObject(parent)
    , m_network(new QNetworkAccessManager(this))
{
}

std::optional<QNetworkRequest> AuthAPI::makeRequest(const QUrl &base, const QString &path)
{
    const AppConfig &config = AppConfig::current();
    QString text = base.toString(QUrl::FullyEncoded);
    while (text.endsWith(QLatin1Char('/')))
        text.chop(1);
    // The key is percent-encoded, so characters such as '&' or '#' in it stay inside the key
    // parameter.
    text += path + QString::fromUtf8("?key=") + QString::fromLatin1(QUrl::toPercentEncoding(config.apiKey));
    const QUrl url(text, QUrl::StrictMode);
    if (!AppConfig::isAcceptableServiceUrl(url))
        return std::nullopt;
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferNetwork);
    // Redirects are not followed: a 3xx reply comes back to send as a non-2xx status and becomes
    // an error.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setRawHeader("X-Ios-Bundle-Identifier", config.bundleId.toUtf8());
    return request;
}

QCoro::Task<AuthResult<AuthTokens>> AuthAPI::signInWithPassword(QString email, QString password)
{
    std::optional<QNetworkRequest> request =
        makeRequest(AppConfig::current().identityUrl, QString::fromUtf8("/v1/accounts:signInWithPassword"));
    // A rejected URL is reported as ProtocolInvalidOperationError, which AuthError::message shows
    // as the "not allowed" address text.
    if (!request)
        co_return AuthError::transport(QNetworkReply::ProtocolInvalidOperationError);
    request->setHeader(QNetworkRequest::ContentTypeHeader, QString::fromUtf8("application/json"));
    QJsonObject body{{QString::fromUtf8("email"), email},
                     {QString::fromUtf8("password"), password},
                     {QString::fromUtf8("returnSecureToken"), true}};
    const AuthResult<QJsonObject> reply = co_await send(*request, QJsonDocument(body).toJson(QJsonDocument::Compact));
    if (!reply.ok())
        co_return *reply.error;
    co_return parseSignIn(*reply.value);
}

QCoro::Task<AuthResult<AuthTokens>> AuthAPI::signInWithIdp(QString googleIdToken)
{
    const AppConfig &config = AppConfig::current();
    std::optional<QNetworkRequest> request =
        makeRequest(config.identityUrl, QString::fromUtf8("/v1/accounts:signInWithIdp"));
    if (!request)
        co_return AuthError::transport(QNetworkReply::ProtocolInvalidOperationError);
    request->setHeader(QNetworkRequest::ContentTypeHeader, QString::fromUtf8("application/json"));
    // postBody is a query-style string that joins the ID token with the configured provider ID.
    QJsonObject body{
        {QString::fromUtf8("postBody"),
         QString::fromUtf8("id_token=") + googleIdToken + QString::fromUtf8("&providerId=") + config.googleProviderId},
        {QString::fromUtf8("requestUri"), config.idpRequestUri.toString()},
        {QString::fromUtf8("returnSecureToken"), true},
        {QString::fromUtf8("returnIdpCredential"), true}};
    const AuthResult<QJsonObject> reply = co_await send(*request, QJsonDocument(body).toJson(QJsonDocument::Compact));
    if (!reply.ok())
        co_return *reply.error;
    co_return parseSignIn(*reply.value);
}

// The new tokens start as a copy of current, so the email and display name carry over. The uid is
// replaced only when the reply's user_id is a string, and the expiry comes from expires_in, with
// 3600 seconds if that is missing.
QCoro::Task<AuthResult<AuthTokens>> AuthAPI::refresh(AuthTokens current)
{
    Fields fields;
    fields.append(qMakePair(QString::fromUtf8("grant_type"), QString::fromUtf8("refresh_token")));
    fields.append(qMakePair(QString::fromUtf8("refresh_token"), current.refreshToken));
    const AuthResult<QJsonObject> reply =
        co_await postForm(AppConfig::current().secureTokenUrl, QString::fromUtf8("/v1/token"), fields);
    if (!reply.ok())
        co_return *reply.error;
    const QJsonObject &object = *reply.value;
    const QJsonValue idToken = object.value(QLatin1String("id_token"));
    const QJsonValue refreshToken = object.value(QLatin1String("refresh_token"));
    if (!idToken.isString() || !refreshToken.isString())
        co_return AuthError::fromApi(AuthAPIError::malformed());
    AuthTokens next = current;
    next.idToken = idToken.toString();
    next.refreshToken = refreshToken.toString();
    next.expiresAt = expiryFrom(object.value(QLatin1String("expires_in")));
    const QJsonValue userId = object.value(QLatin1String("user_id"));
    if (userId.isString())
        next.uid = userId.toString();
    co_return next;
}

// Example: [("grant_type","refresh_token"), ("refresh_token","a b")] gives
// "grant_type=refresh_token&refresh_token=a%20b". An empty list gives an empty body.
QByteArray AuthAPI::formBody(const Fields &fields)
{
    QByteArray body;
    for (const auto &[name, value] : fields) {
        if (!body.isEmpty())
            body += '&';
        body += QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value);
    }
    return body;
}

QCoro::Task<AuthResult<QJsonObject>> AuthAPI::postForm(QUrl base, QString path, Fields fields)
{
    std::optional<QNetworkRequest> request = makeRequest(base, path);
    if (!request)
        co_return AuthError::transport(QNetworkReply::ProtocolInvalidOperationError);
    request->setHeader(QNetworkRequest::ContentTypeHeader, QString::fromUtf8("application/x-www-form-urlencoded"));
    co_return co_await send(*request, formBody(fields));
}

QCoro::Task<AuthResult<QJsonObject>> AuthAPI::send(QNetworkRequest request, QByteArray body)
{
    QNetworkReply *reply = m_network->post(request, body);
    m_inFlight.append(reply);
    ReplyTimeout timeout(reply, requestTimeoutMs);
    // If this AuthAPI is destroyed while the reply is awaited, its members must not be touched
    // after resuming, so the check comes before removeAll.
    QPointer<AuthAPI> self(this);
    co_await reply;
    // Stopped right after the reply finishes, so the timeout cannot fire later on a reply that is
    // already done.
    timeout.stop();
    if (!self) // the client went away and took its requests with it
        co_return AuthError::transport(QNetworkReply::OperationCanceledError);
    m_inFlight.removeAll(reply);
    reply->deleteLater();

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // A timeout seen by ReplyTimeout is reported as TimeoutError instead of the reply's own error
    // code.
    if (!status.isValid()) {
        // The request did not complete: no HTTP answer at all.
        co_return AuthError::transport(timeout.timedOut() ? QNetworkReply::TimeoutError : reply->error());
    }
    const QJsonDocument document = QJsonDocument::fromJson(reply->readAll());
    // A body that is empty, invalid or not an object becomes an empty object. A 2xx reply with
    // such a body then fails the callers' field checks as malformed.
    const QJsonObject object = document.isObject() ? document.object() : QJsonObject();
    const int code = status.toInt();
    if (code >= 200 && code <= 299)
        co_return object;
    const QJsonValue message = object.value(QLatin1String("error")).toObject().value(QLatin1String("message"));
    // When the body has no message string, a 503 status becomes the code "HTTP_503".
    const QString text = message.isString() ? message.toString() : QString::fromUtf8("HTTP_%1").arg(code);
    co_return AuthError::fromApi(AuthAPIError::server(errorCode(text)));
}

// Example: "INVALID_PASSWORD : details" gives "INVALID_PASSWORD", and "::TOKEN_EXPIRED" gives
// "TOKEN_EXPIRED". An empty text or one of only colons is returned as is. " :x" gives an empty
// code, because the blank first piece is not skipped.
QString AuthAPI::errorCode(const QString &message)
{
    const QStringList pieces = message.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    if (pieces.isEmpty())
        return message;
    QString code = pieces.first();
    auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    qsizetype start = 0, end = code.size();
    while (start < end && blank(code.at(start)))
        ++start;
    while (end > start && blank(code.at(end - 1)))
        --end;
    return code.mid(start, end - start);
}

// All three of localId, idToken and refreshToken must be strings, or the reply counts as
// malformed. A non-empty displayName is preferred over fullName, and the email is optional.
AuthResult<AuthTokens> AuthAPI::parseSignIn(const QJsonObject &reply)
{
    const QJsonValue localId = reply.value(QLatin1String("localId"));
    const QJsonValue idToken = reply.value(QLatin1String("idToken"));
    const QJsonValue refreshToken = reply.value(QLatin1String("refreshToken"));
    if (!localId.isString() || !idToken.isString() || !refreshToken.isString())
        return AuthError::fromApi(AuthAPIError::malformed());
    AuthTokens tokens;
    tokens.uid = localId.toString();
    tokens.idToken = idToken.toString();
    tokens.refreshToken = refreshToken.toString();
    const QJsonValue displayName = reply.value(QLatin1String("displayName"));
    const QJsonValue fullName = reply.value(QLatin1String("fullName"));
    if (displayName.isString() && !displayName.toString().isEmpty())
        tokens.displayName = displayName.toString();
    else if (fullName.isString() && !fullName.toString().isEmpty())
        tokens.displayName = fullName.toString();
    const QJsonValue email = reply.value(QLatin1String("email"));
    if (email.isString())
        tokens.email = email.toString();
    tokens.expiresAt = expiryFrom(reply.value(QLatin1String("expiresIn")));
    return tokens;
}

// Examples: 60 gives 60, and "3600" gives 3600. "1,000", " 60", "nan" and "inf" each give the
// fallback of 3600. A negative value is kept and leads to an expiry in the past.
double AuthAPI::seconds(const QJsonValue &value)
{
    constexpr double fallback = 3600;
    if (value.isDouble())
        return std::isfinite(value.toDouble()) ? value.toDouble() : fallback;
    if (!value.isString())
        return fallback;
    // The C locale as the service writes numbers: no group separators, and
    // "nan" and "inf", which it also reads, are no lifetimes.
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    const QString text = value.toString();
    const double parsed = c.toDouble(text, &ok);
    // QLocale accepts surrounding blanks; the service's form has none.
    if (ok && std::isfinite(parsed) && !text.isEmpty() && !text.front().isSpace() && !text.back().isSpace())
        return parsed;
    return fallback;
}

void AuthAPI::abortAll()
{
    // The loop runs over a copy because an abort can resume a waiting send, which removes its
    // reply from m_inFlight. Null pointers are replies that were already deleted.
    const auto replies = m_inFlight;
    for (const QPointer<QNetworkReply> &reply : replies) {
        if (reply)
            reply->abort();
    }
}
