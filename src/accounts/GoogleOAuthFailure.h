/*
 * Classifies why a Google sign-in gave no ID token and maps each kind to the sentence shown to the
 * member.
 */
#pragma once

#include <QString>

// Why a Google sign-in attempt gave no ID token.
struct GoogleOAuthFailure
{
    enum class Kind { NotConfigured, Cancelled, NoCode, Exchange };

    // A default-constructed failure is NoCode.
    Kind kind = Kind::NoCode;
    QString detail; // Exchange only

    QString message() const
    {
        switch (kind) {
        case Kind::NotConfigured:
            return QStringLiteral("Google sign-in isn't set up for this copy of Mirvon yet. Sign in with your e-mail instead.");
        case Kind::Cancelled:
            return QStringLiteral("Sign-in was cancelled.");
        case Kind::NoCode:
            return QStringLiteral("Google didn't send back a sign-in code.");
        case Kind::Exchange:
            // Only Exchange uses detail, such as the token endpoint's error text, shown in
            // parentheses.
            return QStringLiteral("Google sign-in failed (") + detail + QStringLiteral(").");
        }
        return {};
    }

    bool operator==(const GoogleOAuthFailure &) const = default;
};
