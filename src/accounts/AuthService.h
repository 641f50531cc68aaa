#pragma once

#include "AuthError.h"
#include "AuthTokens.h"
#include "AuthUser.h"
#include "GoogleOAuth.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <optional>

class AuthAPI;

class TokenVault;

// Who is signed in, for the whole app: publishes the member, whether the saved
// session has been read, mock mode, the last sign-in error and whether a
// sign-in runs; signs in with a password or Google, and out. Tokens stay in
// the vault. Main thread.
class AuthService : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QVariant user READ userValue NOTIFY userChanged)
    Q_PROPERTY(bool resolved READ resolved NOTIFY resolvedChanged)
    Q_PROPERTY(bool mock READ mock NOTIFY mockChanged)
    Q_PROPERTY(QString error READ errorText NOTIFY errorChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(bool isSignedIn READ isSignedIn NOTIFY userChanged)

public:
    // Reads the saved session into the vault; the member and resolved are
    // published on the next turn of the event loop.
    explicit AuthService(QObject *parent = nullptr);
    AuthService(TokenVault &vault, QObject *parent = nullptr);
    // With readSavedSession false (a run on sample data) this object never
    // reads, writes or removes the saved session.
    AuthService(TokenVault &vault, bool readSavedSession, QObject *parent = nullptr);
    ~AuthService() override;

    std::optional<AuthUser> user() const { return m_user; }
    QVariant userValue() const { return m_user ? QVariant::fromValue(*m_user) : QVariant(); }
    bool resolved() const { return m_resolved; }
    bool mock() const { return m_mock; }
    std::optional<QString> error() const { return m_error; }
    QString errorText() const { return m_error.value_or(QString()); }
    bool busy() const { return m_busy; }
    bool isGoogleSignInRunning() const { return m_google != nullptr; }

    bool isSignedIn() const;
    std::optional<QString> displayName() const;
    std::optional<QString> email() const;
    std::optional<QString> uid() const;

    // Mock mode: set by the session, never cleared. The saved session is
    // left alone in mock mode.
    void setMock(bool mock);
    void setResolved(bool resolved);

    // Both sign-ins refuse at once, with a message and without a request,
    // when no service is configured (no API key).
    QCoro::Task<> signIn(QString email, QString password);
    // window: where the member signs in; closing it cancels the attempt.
    QCoro::Task<> signInWithGoogle(QWidget *window = nullptr);
    // Gives up a running Google sign-in quietly (the member closed the page).
    void cancelGoogleSignIn();
    void adopt(const AuthTokens &tokens);
    void signOut(const std::optional<QString> &message = std::nullopt);

    static QString message(const AuthError &error);

    static QString mockDisplayName();
    static QString mockEmail();

Q_SIGNALS:
    void userChanged();
    void resolvedChanged();
    void mockChanged();
    void errorChanged();
    void busyChanged();

private:
    void setUser(std::optional<AuthUser> user);
    void setError(std::optional<QString> error);
    void setBusy(bool busy);

    std::optional<AuthUser> m_user;
    bool m_resolved = false;
    bool m_mock = false;
    std::optional<QString> m_error;
    bool m_busy = false;
    bool m_usesSavedSession;
    TokenVault &m_vault;
    AuthAPI *m_api;
    QPointer<GoogleOAuth> m_google;
};
