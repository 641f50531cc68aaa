#pragma once

#include "Error.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace docdb {

// Supplies the signed-in member's ID token for every database call. The
// database asks from its own threads and takes the answer on any thread.
class TokenProvider : public QObject
{
    Q_OBJECT

public:
    struct Token
    {
        QString idToken; // empty while nobody is signed in: calls go without a bearer
        QString userId;
    };
    using Callback = std::function<void(std::optional<Token> token, std::optional<Error> error)>;

    using QObject::QObject;

    // The signed-in member's user id, empty when nobody is signed in.
    virtual QString currentUserId() const = 0;
    // Answers through done exactly once, on any thread; forceRefresh asks for
    // a new token even when the held one has time left.
    virtual void getToken(bool forceRefresh, Callback done) = 0;

Q_SIGNALS:
    // A sign-in or sign-out; the database restarts its streams for the new user.
    void authStateChanged(const QString &userId);
};

// The provider every database call asks; registered once at start under a
// name (the app uses "mirvon-auth"). Registering again replaces it.
void registerTokenProvider(const QString &name, TokenProvider *provider);
TokenProvider *registeredTokenProvider();
QString registeredTokenProviderName();

} // namespace docdb
