/*
 * Holds who is signed in for the whole app and publishes each change through its signals. The
 * constructor loads the saved session into the vault, but it publishes the member and resolved
 * only on the next event-loop turn. Both sign-ins are coroutines. Each sets busy, clears the
 * error, awaits a token source and passes the tokens to adopt(), which fills the vault, sets the
 * member and tells the database bridge. signOut() undoes that work. The vault's session-ended
 * callback, which fires off the main thread, reaches signOut() through a queued call guarded by a
 * QPointer.
 */
#include "AuthService.h"

#include "AppConfig.h"
#include "AuthAPI.h"
#include "FirestoreAuthBridge.h"
#include "GoogleOAuth.h"
#include "MockMember.h"
#include "SavedSession.h"
#include "TokenVault.h"

#include <QCoreApplication>
#include <QTimer>

namespace {
// Shown as the error when the vault reports that the session ended.
const QString sessionEndedMessage = QString::fromUtf8("Your session ended. Sign in again.");
// Without an API key there is no identity service to sign in to: say so
// rather than let the request fail as if the network were down.
const QString noServiceMessage = QString::fromUtf8("This copy of Mirvon isn't connected to a Mirvon service yet, so it can't sign anyone in.");

// Treats an empty API key as no identity service.
bool hasService()
{
    return !AppConfig::current().apiKey.isEmpty();
}
}

AuthService::AuthService(QObject *parent)
    : AuthService(TokenVault::shared(), parent)
{
}

AuthService::AuthService(TokenVault &vault, QObject *parent)
    : AuthService(vault, true, parent)
{
}

AuthService::AuthService(TokenVault &vault, bool readSavedSession, QObject *parent)
    : QObject(parent)
    , m_usesSavedSession(readSavedSession)
    , m_vault(vault)
    , m_api(new AuthAPI(this))
{
    // loadSession() returns only after the keychain thread has answered, so the vault holds the
    // session before the constructor returns. Without readSavedSession the vault is not touched
    // and saved stays empty.
    const std::optional<AuthTokens> saved = readSavedSession ? loadSession() : std::nullopt;
    if (readSavedSession)
        m_vault.restore(saved);
    // Because this runs on the next turn, slots connected right after construction still receive
    // the member and resolved. resolved turns true whether or not a session was found.
    QTimer::singleShot(0, this, [this, saved] {
        if (saved)
            setUser(AuthUser::from(*saved));
        setResolved(true);
    });
    // Called on the refresh's thread: only schedule the sign-out here.
    QPointer<AuthService> self(this);
    // With the QPointer, a sign-out queued just before the service is destroyed does nothing.
    m_vault.setOnSessionEnded([self] {
        QMetaObject::invokeMethod(QCoreApplication::instance(), [self] {
            if (self)
                self->signOut(sessionEndedMessage);
        }, Qt::QueuedConnection);
    });
}

AuthService::~AuthService()
{
    // Stops the vault from queueing sign-outs for this object once it is gone.
    m_vault.setOnSessionEnded({});
}

bool AuthService::isSignedIn() const
{
    // Mock mode counts as signed in even with no member set.
    return m_mock || m_user.has_value();
}

std::optional<QString> AuthService::displayName() const
{
    if (m_mock)
        return mockDisplayName();
    return m_user ? m_user->displayName : std::nullopt;
}

std::optional<QString> AuthService::email() const
{
    if (m_mock)
        return mockEmail();
    return m_user ? m_user->email : std::nullopt;
}

std::optional<QString> AuthService::uid() const
{
    if (m_mock)
        return MockMember::uid;
    return m_user ? std::optional<QString>(m_user->uid) : std::nullopt;
}

QString AuthService::mockDisplayName()
{
    return QString::fromUtf8("Sam Rivera");
}

QString AuthService::mockEmail()
{
    return QString::fromUtf8("sam@example.com");
}

void AuthService::setMock(bool mock)
{
    m_mock = mock;
    Q_EMIT mockChanged();
    Q_EMIT userChanged(); // the derived values follow mock mode
}

void AuthService::setResolved(bool resolved)
{
    // Like the other setters, this emits even when the value does not change.
    m_resolved = resolved;
    Q_EMIT resolvedChanged();
}

void AuthService::setUser(std::optional<AuthUser> user)
{
    m_user = std::move(user);
    Q_EMIT userChanged();
}

void AuthService::setError(std::optional<QString> error)
{
    m_error = std::move(error);
    Q_EMIT errorChanged();
}

void AuthService::setBusy(bool busy)
{
    m_busy = busy;
    Q_EMIT busyChanged();
}

QCoro::Task<> AuthService::signIn(QString email, QString password)
{
    // Taken before the first await: if the service is destroyed while the request runs, the
    // coroutine returns on resuming without touching its members.
    QPointer<AuthService> self(this);
    if (!hasService()) {
        setError(noServiceMessage);
        co_return;
    }
    setBusy(true);
    setError(std::nullopt);
    const AuthResult<AuthTokens> result = co_await m_api->signInWithPassword(email, password);
    if (!self)
        co_return;
    if (result.ok())
        adopt(*result.value);
    else
        setError(message(*result.error));
    setBusy(false);
}

QCoro::Task<> AuthService::signInWithGoogle(QWidget *window)
{
    QPointer<AuthService> self(this);
    // The client id is checked first, so with neither it nor an API key the Google set-up message
    // is the one shown.
    if (AppConfig::current().oauthClientId.value_or(QString()).isEmpty()) {
        setError(GoogleOAuthFailure{GoogleOAuthFailure::Kind::NotConfigured, {}}.message());
        co_return;
    }
    if (!hasService()) {
        setError(noServiceMessage);
        co_return;
    }
    setBusy(true);
    setError(std::nullopt);
    // Starting again cancels the attempt still running. Its coroutine later finds m_google
    // pointing at the new attempt and leaves it set.
    if (m_google)
        m_google->cancel();
    GoogleOAuth *google = new GoogleOAuth(window, this);
    m_google = google;

    std::optional<AuthError> failure;
    const AuthResult<QString> idToken = co_await google->signIn();
    if (!self)
        co_return;
    if (idToken.ok()) {
        const AuthResult<AuthTokens> tokens = co_await m_api->signInWithIdp(*idToken.value);
        if (!self)
            co_return;
        if (tokens.ok())
            adopt(*tokens.value);
        else
            failure = tokens.error;
    } else {
        failure = idToken.error;
    }
    // A cancelled Google page ends quietly, with no error.
    if (failure && !failure->isCancelledGoogleSignIn())
        setError(message(*failure));
    if (m_google == google)
        m_google = nullptr;
    google->deleteLater();
    setBusy(false);
}

void AuthService::cancelGoogleSignIn()
{
    if (m_google)
        m_google->cancel();
}

void AuthService::adopt(const AuthTokens &tokens)
{
    // The vault is filled first, so the tokens are there when the database hears of the new uid.
    m_vault.adopt(tokens);
    setUser(AuthUser::from(tokens));
    FirestoreAuthBridge::postAuthStateChange(tokens);
}

void AuthService::signOut(const std::optional<QString> &message)
{
    // Clearing the vault removes the saved session: a run on sample data
    // signs out of nothing real, so it leaves both as they are, and only
    // the sample member goes.
    if (m_mock)
        setMock(false);
    else if (m_usesSavedSession)
        m_vault.clear();
    setUser(std::nullopt);
    // The given message becomes the error after sign-out, for example sessionEndedMessage from the
    // vault callback.
    setError(message);
    FirestoreAuthBridge::postAuthStateChange(std::nullopt);
}

QString AuthService::message(const AuthError &error)
{
    return error.message();
}
