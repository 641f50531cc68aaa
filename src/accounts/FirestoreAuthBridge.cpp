/*
 * Serves the database layer's token requests from the token vault and announces sign-ins and
 * sign-outs to it. Announcements go out only while a bridge is the provider registered under this
 * name. Token requests are answered from the global thread pool.
 */
#include "FirestoreAuthBridge.h"

#include "TokenVault.h"

#include <QThreadPool>

namespace {
const QString providerName = QStringLiteral("mirvon-auth");
}

FirestoreAuthBridge::FirestoreAuthBridge(TokenVault &vault, QObject *parent)
    : docdb::TokenProvider(parent)
    , m_vault(vault)
{
}

void FirestoreAuthBridge::registerProvider()
{
    // Created on the first call and never deleted; later calls register the same bridge again.
    static FirestoreAuthBridge *bridge = new FirestoreAuthBridge(TokenVault::shared());
    docdb::registerTokenProvider(providerName, bridge);
}

FirestoreAuthBridge *FirestoreAuthBridge::registered()
{
    if (docdb::registeredTokenProviderName() != providerName)
        return nullptr;
    return qobject_cast<FirestoreAuthBridge *>(docdb::registeredTokenProvider());
}

void FirestoreAuthBridge::postAuthStateChange(const std::optional<AuthTokens> &tokens)
{
    if (FirestoreAuthBridge *bridge = registered())
        Q_EMIT bridge->authStateChanged(tokens ? tokens->uid : QString());
}

QString FirestoreAuthBridge::currentUserId() const
{
    return m_vault.userId().value_or(QString());
}

void FirestoreAuthBridge::getToken(bool forceRefresh, Callback done)
{
    TokenVault *vault = &m_vault;
    QThreadPool::globalInstance()->start([vault, forceRefresh, done = std::move(done)] {
        vault->idToken(forceRefresh, [vault, done](const TokenVault::Answer &answer) {
            if (answer.error) {
                // A request that did not complete is worth retrying; a refused refresh is not.
                const auto code = answer.error->kind == AuthError::Kind::Transport ? docdb::Error::Unavailable
                                                                                   : docdb::Error::Unauthenticated;
                // Any error kind other than Transport maps to Unauthenticated.
                done(std::nullopt, docdb::Error{code, answer.error->message()});
                return;
            }
            if (!answer.idToken) {
                // No error and no token means nobody is signed in, so the callback gets neither.
                done(std::nullopt, std::nullopt);
                return;
            }
            done(Token{*answer.idToken, vault->userId().value_or(QString())}, std::nullopt);
        });
    });
}
