#pragma once

#include "AuthTokens.h"
#include "TokenProvider.h"

#include <optional>

class TokenVault;

// The database's token provider: the user id and ID tokens come from the
// token vault, and each sign-in and sign-out is announced through
// authStateChanged. Registered with the database layer as "mirvon-auth".
class FirestoreAuthBridge : public docdb::TokenProvider
{
    Q_OBJECT

public:
    explicit FirestoreAuthBridge(TokenVault &vault, QObject *parent = nullptr);

    // Makes the process's bridge (on the shared vault) the database's provider.
    // Call once at start-up, before the database is set up.
    static void registerProvider();
    // The registered bridge, or none before registerProvider().
    static FirestoreAuthBridge *registered();
    // Announces a sign-in (tokens) or sign-out (none) to the database through
    // the registered bridge; nothing happens before registration. Main thread,
    // outside the vault's lock.
    static void postAuthStateChange(const std::optional<AuthTokens> &tokens);

    QString currentUserId() const override;
    // Never blocks; answers on a worker thread, also when the answer is at hand.
    void getToken(bool forceRefresh, Callback done) override;

private:
    TokenVault &m_vault;
};
