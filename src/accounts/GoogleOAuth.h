#pragma once

#include "AuthError.h"
#include "GoogleOAuthFailure.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <chrono>
#include <optional>

class QNetworkAccessManager;
class WebSignIn;

// One Google sign-in attempt: OAuth 2.0 for installed apps with PKCE (S256).
// The page opens in the system browser; the redirect to the reversed client id
// scheme comes back through WebSignIn; its state is checked and the code is
// exchanged for a Google ID token. Verifier, state and code live only in the
// attempt. Main thread.
class GoogleOAuth : public QObject
{
    Q_OBJECT

public:
    using Failure = GoogleOAuthFailure;

    // window: the window the member signs in from; closing it cancels.
    explicit GoogleOAuth(QWidget *window, QObject *parent = nullptr);
    ~GoogleOAuth() override;

    QCoro::Task<AuthResult<QString>> signIn();
    // Ends a waiting attempt as cancelled.
    void cancel();
    // How long the page may stay unanswered (default five minutes).
    void setTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }

    static std::optional<QString> redirectScheme();
    static QString randomString(int count);
    static QString codeChallenge(const QString &verifier);
    static std::optional<QUrl> authorizationUrl(const QString &clientId, const QString &redirectUri,
                                                const QString &challenge, const QString &state);
    // The code of a redirect whose first "state" is the one sent, or noCode.
    static AuthResult<QString> codeFromRedirect(const QUrl &redirect, const QString &state);
    QCoro::Task<AuthResult<QString>> exchange(QString code, QString verifier, QString clientId,
                                              QString redirectUri);

    static constexpr int verifierLength = 64;
    static constexpr int stateLength = 16;

private:
    QCoro::Task<AuthResult<QUrl>> open(QUrl url, QString callbackScheme);

    QPointer<QWidget> m_window;
    WebSignIn *m_session = nullptr;
    QNetworkAccessManager *m_network;
    std::chrono::milliseconds m_timeout{std::chrono::minutes(5)};
};
