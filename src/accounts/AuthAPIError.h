#pragma once

#include <QString>

// An answer of the identity services that is not a session: an error code
// from the service, or a success reply that lacks a required field.
struct AuthAPIError
{
    enum class Kind { Server, Malformed };

    Kind kind = Kind::Malformed;
    QString code; // Server only

    static AuthAPIError server(QString code) { return {Kind::Server, std::move(code)}; }
    static AuthAPIError malformed() { return {Kind::Malformed, {}}; }

    // The message shown to the member.
    QString errorDescription() const;
    // The service has ended the member's session: sign the member out.
    bool endsSession() const;

    bool operator==(const AuthAPIError &other) const
    {
        return kind == other.kind && (kind == Kind::Malformed || code == other.code);
    }
};
