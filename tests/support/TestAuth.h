#pragma once

#include "AuthService.h"
#include "MemoryKeychain.h"
#include "SavedSession.h"
#include "TokenVault.h"

#include <QDateTime>

#include <memory>

// A sign-in service on an in-memory keychain whose tokens never need a
// refresh: views are signed in and out without any request.
class TestAuth
{
public:
    TestAuth() { SavedSession::useKeychain(keychain, true); }

    void signIn(const QString &uid, std::optional<QString> email = std::nullopt,
                std::optional<QString> displayName = std::nullopt)
    {
        service.adopt(AuthTokens{uid, std::move(email), std::move(displayName), QStringLiteral("id-token"),
                                 QStringLiteral("refresh-token"), QDateTime::currentDateTimeUtc().addDays(1)});
    }

    std::shared_ptr<MemoryKeychain> keychain = std::make_shared<MemoryKeychain>();

private:
    class NoRefresh : public TokenRefresher
    {
    public:
        std::shared_ptr<Handle> start(const AuthTokens &, Done) override { return nullptr; }
    };
    TokenVault vault{std::make_unique<NoRefresh>()};

public:
    AuthService service{vault, false};
};
