/*
 * Runs one Google sign-in attempt. It builds a PKCE verifier, its SHA-256 challenge and a random
 * state, then opens the authorization page through WebSignIn and checks that the redirect returns
 * the same state. It then posts the code with the verifier to the token endpoint to get an ID
 * token. Each step returns an AuthError instead of going on, so signIn() stops at the first
 * failure. The running page session is held in m_session, where cancel() can reach it.
 */
#include "GoogleOAuth.h"

#include "AppConfig.h"
#include "ReplyTimeout.h"
#include "WebSignIn.h"

#include <QCoro/QCoroNetworkReply>
#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRandomGenerator>

namespace {

// 66 characters, so randomString draws an index in [0, 66).
const QByteArray alphabet = QByteArrayLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~");
// The token request is aborted after 60 seconds.
constexpr int tokenTimeoutMs = 60000;

// Query values keep ":" and "/", as a query admits them; a space is %20.
QByteArray encodeValue(const QString &value)
{
    // For example "openid email profile" becomes openid%20email%20profile, and the redirect URI
    // keeps the colon and slash after its scheme.
    return QUrl::toPercentEncoding(value, ":/");
}

// Joins name=value pairs with "&" in the order given; an empty list gives empty bytes.
QByteArray encodeItems(const QList<QPair<QString, QString>> &items)
{
    QByteArray out;
    for (const auto &[name, value] : items) {
        if (!out.isEmpty())
            out += '&';
        out += encodeValue(name) + '=' + encodeValue(value);
    }
    return out;
}

std::optional<QUrl> endpoint(const QUrl &base, const QString &path)
{
    QString text = base.toString(QUrl::FullyEncoded);
    // Trailing slashes are cut, so a base ending in "/" and a path starting with "/" meet with a
    // single slash.
    while (text.endsWith(QLatin1Char('/')))
        text.chop(1);
    const QUrl url(text + path, QUrl::StrictMode);
    // A URL the configuration does not accept gives none, which callers report as NotConfigured.
    if (!AppConfig::isAcceptableServiceUrl(url))
        return std::nullopt;
    return url;
}

} // namespace

GoogleOAuth::GoogleOAuth(QWidget *window, QObject *parent)
    : QObject(parent)
    , m_window(window)
    , m_network(new QNetworkAccessManager(this))
{
}

GoogleOAuth::~GoogleOAuth() = default;

void GoogleOAuth::cancel()
{
    // Does nothing before open() has created a session.
    if (m_session)
        m_session->cancel();
}

QCoro::Task<AuthResult<QString>> GoogleOAuth::signIn()
{
    const QString clientId = AppConfig::current().oauthClientId.value_or(QString());
    // Each set-up problem before the page opens reports NotConfigured: no client id, no redirect
    // scheme or an authorize URL that is not accepted.
    if (clientId.isEmpty())
        co_return AuthError::fromGoogle({Failure::Kind::NotConfigured, {}});
    const std::optional<QString> scheme = redirectScheme();
    if (!scheme)
        co_return AuthError::fromGoogle({Failure::Kind::NotConfigured, {}});
    const QString redirectUri = *scheme + QString::fromUtf8(":/oauth2redirect");
    // The verifier stays in this attempt and is sent only in the token exchange; the page sees
    // only its challenge.
    const QString verifier = randomString(verifierLength);
    const QString challenge = codeChallenge(verifier);
    const QString state = randomString(stateLength);
    const std::optional<QUrl> url = authorizationUrl(clientId, redirectUri, challenge, state);
    if (!url)
        co_return AuthError::fromGoogle({Failure::Kind::NotConfigured, {}});

    const AuthResult<QUrl> redirect = co_await open(*url, *scheme);
    if (!redirect.ok())
        co_return *redirect.error;
    // The state sent must come back unchanged, or the redirect counts as carrying no code.
    const AuthResult<QString> code = codeFromRedirect(*redirect.value, state);
    if (!code.ok())
        co_return *code.error;
    co_return co_await exchange(*code.value, verifier, clientId, redirectUri);
}

QCoro::Task<AuthResult<QUrl>> GoogleOAuth::open(QUrl url, QString callbackScheme)
{
    // Deletes the previous page session, if any, before starting a new one.
    delete m_session;
    m_session = new WebSignIn(m_window, this);
    const WebSignIn::Result result = co_await m_session->open(url, callbackScheme, m_timeout);
    switch (result.outcome) {
    case WebSignIn::Outcome::Redirected:
        co_return result.url;
    case WebSignIn::Outcome::Cancelled:
        co_return AuthError::fromGoogle({Failure::Kind::Cancelled, {}});
    case WebSignIn::Outcome::OpenFailed:
        co_return AuthError::fromGoogle({Failure::Kind::Exchange, QString::fromUtf8("could not open the browser")});
    case WebSignIn::Outcome::TimedOut:
        // TimedOut falls through to the NoCode result below.
        break;
    }
    // The page went unanswered: the session ended without a redirect.
    co_return AuthError::fromGoogle({Failure::Kind::NoCode, {}});
}

std::optional<QString> GoogleOAuth::redirectScheme()
{
    const AppConfig &config = AppConfig::current();
    // Example: a client id "n.x.y" with prefix "p" gives the scheme "p.n"; a prefix already ending
    // in "." gets no second dot.
    const QStringList pieces = config.oauthClientId.value_or(QString()).split(QLatin1Char('.'), Qt::SkipEmptyParts);
    if (pieces.isEmpty() || config.oauthRedirectSchemePrefix.isEmpty())
        return std::nullopt;
    QString prefix = config.oauthRedirectSchemePrefix;
    if (!prefix.endsWith(QLatin1Char('.')))
        prefix += QLatin1Char('.');
    return prefix + pieces.first();
}

QString GoogleOAuth::randomString(int count)
{
    const quint64 size = quint64(alphabet.size());
    // 2^64 mod size: words whose low product half falls below it would bias
    // the draw, so they are drawn again.
    const quint64 threshold = (0 - size) % size;
    QString out;
    out.reserve(count);
    QRandomGenerator *random = QRandomGenerator::system();
    for (int i = 0; i < count; ++i) {
        for (;;) {
            const unsigned __int128 product = static_cast<unsigned __int128>(random->generate64()) * size;
            if (static_cast<quint64>(product) >= threshold) {
                out += QLatin1Char(alphabet.at(static_cast<qsizetype>(product >> 64)));
                break;
            }
        }
    }
    return out;
}

QString GoogleOAuth::codeChallenge(const QString &verifier)
{
    const QByteArray digest = QCryptographicHash::hash(verifier.toUtf8(), QCryptographicHash::Sha256);
    // The 32-byte digest becomes 43 base64url characters with no "=" padding.
    return QString::fromLatin1(digest.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

std::optional<QUrl> GoogleOAuth::authorizationUrl(const QString &clientId, const QString &redirectUri,
                                                  const QString &challenge, const QString &state)
{
    std::optional<QUrl> url = endpoint(AppConfig::current().oauthAuthorizeUrl, QString::fromUtf8("/o/oauth2/v2/auth"));
    if (!url)
        return std::nullopt;
    // The pair order sets the query's order, and each value passes through encodeValue.
    const QByteArray query = encodeItems({
        {QString::fromUtf8("client_id"), clientId},
        {QString::fromUtf8("redirect_uri"), redirectUri},
        {QString::fromUtf8("response_type"), QString::fromUtf8("code")},
        {QString::fromUtf8("scope"), QString::fromUtf8("openid email profile")},
        {QString::fromUtf8("code_challenge"), challenge},
        {QString::fromUtf8("code_challenge_method"), QString::fromUtf8("S256")},
        {QString::fromUtf8("state"), state},
        {QString::fromUtf8("prompt"), QString::fromUtf8("select_account")},
    });
    url->setQuery(QString::fromLatin1(query), QUrl::StrictMode);
    return url;
}

AuthResult<QString> GoogleOAuth::codeFromRedirect(const QUrl &redirect, const QString &state)
{
    const AuthError noCode = AuthError::fromGoogle({Failure::Kind::NoCode, {}});
    const QString query = redirect.query(QUrl::FullyEncoded);
    if (!redirect.hasQuery() || query.isEmpty())
        return noCode;
    // name -> value; a value is absent when the item has no "=".
    auto first = [&](const QString &name) -> std::optional<std::optional<QString>> {
        // Returns at the first item with the name. The outer value is none when no item has the
        // name, and the inner value is none for a bare name with no "=". Example: in
        // "code=abc&state=s1", "code" gives abc.
        for (const QString &item : query.split(QLatin1Char('&'))) {
            const qsizetype equals = item.indexOf(QLatin1Char('='));
            const QString key = QUrl::fromPercentEncoding(item.left(equals < 0 ? item.size() : equals).toUtf8());
            if (key != name)
                continue;
            if (equals < 0)
                return std::optional<QString>();
            return std::optional<QString>(QUrl::fromPercentEncoding(item.mid(equals + 1).toUtf8()));
        }
        return std::nullopt;
    };
    const auto sentState = first(QString::fromUtf8("state"));
    // A missing state, a bare "state" or a different value all give noCode before the code is
    // looked at.
    if (!sentState || !*sentState || **sentState != state)
        return noCode;
    const auto code = first(QString::fromUtf8("code"));
    if (!code || !*code)
        return noCode;
    return **code;
}

QCoro::Task<AuthResult<QString>> GoogleOAuth::exchange(QString code, QString verifier, QString clientId,
                                                       QString redirectUri)
{
    const std::optional<QUrl> url = endpoint(AppConfig::current().oauthTokenUrl, QString::fromUtf8("/token"));
    if (!url)
        co_return AuthError::fromGoogle({Failure::Kind::NotConfigured, {}});
    QNetworkRequest request(*url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QString::fromUtf8("application/x-www-form-urlencoded"));
    // A redirect reply is not followed, so its 3xx status reaches the failure branch below.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    const QByteArray body = encodeItems({
        {QString::fromUtf8("code"), code},
        {QString::fromUtf8("client_id"), clientId},
        {QString::fromUtf8("redirect_uri"), redirectUri},
        {QString::fromUtf8("grant_type"), QString::fromUtf8("authorization_code")},
        {QString::fromUtf8("code_verifier"), verifier},
    });
    QNetworkReply *reply = m_network->post(request, body);
    // Lives in the coroutine frame, so it outlasts the await.
    ReplyTimeout timeout(reply, tokenTimeoutMs);
    co_await reply;
    timeout.stop();
    // Deferred deletion leaves the reply readable for the rest of this call.
    reply->deleteLater();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // No HTTP status means no answer arrived. An abort by the timeout is reported as TimeoutError
    // instead of the abort's own error.
    if (!status.isValid())
        co_return AuthError::transport(timeout.timedOut() ? QNetworkReply::TimeoutError : reply->error());
    const QJsonDocument document = QJsonDocument::fromJson(reply->readAll());
    const QJsonObject object = document.isObject() ? document.object() : QJsonObject();
    const QJsonValue idToken = object.value(QLatin1String("id_token"));
    // Success needs status 200, a JSON object and a string id_token.
    if (status.toInt() == 200 && !object.isEmpty() && idToken.isString())
        co_return idToken.toString();
    // The detail prefers error_description, then error, and otherwise says no id_token came back.
    QString detail = QString::fromUtf8("no id_token");
    if (object.value(QLatin1String("error_description")).isString())
        detail = object.value(QLatin1String("error_description")).toString();
    else if (object.value(QLatin1String("error")).isString())
        detail = object.value(QLatin1String("error")).toString();
    co_return AuthError::fromGoogle({Failure::Kind::Exchange, detail});
}
