#pragma once

#include "AuthTokens.h"

#include <QMetaType>
#include <QString>

#include <optional>

// The signed-in member as views see it: the identity fields of AuthTokens,
// never the tokens.
struct AuthUser
{
    Q_GADGET
    Q_PROPERTY(QString uid MEMBER uid)
    Q_PROPERTY(QString email READ emailText)
    Q_PROPERTY(QString displayName READ displayNameText)

public:
    QString uid;
    std::optional<QString> email;
    std::optional<QString> displayName;

    static AuthUser from(const AuthTokens &tokens) { return {tokens.uid, tokens.email, tokens.displayName}; }

    QString emailText() const { return email.value_or(QString()); }
    QString displayNameText() const { return displayName.value_or(QString()); }

    bool operator==(const AuthUser &) const = default;
};
Q_DECLARE_METATYPE(AuthUser)
