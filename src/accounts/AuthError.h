#pragma once

#include "AuthAPIError.h"
#include "GoogleOAuthFailure.h"

#include <QNetworkReply>
#include <QString>

#include <optional>

// Every way a sign-in step can fail: the identity service's answer, a Google
// sign-in failure, or a request that did not complete.
struct AuthError
{
    enum class Kind { Api, Google, Transport };

    Kind kind = Kind::Transport;
    AuthAPIError api;
    GoogleOAuthFailure google;
    // Transport: Qt's code; TimeoutError also stands for our own request timeout.
    QNetworkReply::NetworkError network = QNetworkReply::UnknownNetworkError;

    static AuthError fromApi(AuthAPIError error) { return {Kind::Api, std::move(error), {}, {}}; }
    static AuthError fromGoogle(GoogleOAuthFailure failure) { return {Kind::Google, {}, std::move(failure), {}}; }
    static AuthError transport(QNetworkReply::NetworkError code) { return {Kind::Transport, {}, {}, code}; }

    // The text shown to the member. Never holds a URL, token or key.
    QString message() const;
    bool endsSession() const { return kind == Kind::Api && api.endsSession(); }
    bool isCancelledGoogleSignIn() const
    {
        return kind == Kind::Google && google.kind == GoogleOAuthFailure::Kind::Cancelled;
    }
};

// A value or the error that took its place.
template<typename T>
struct AuthResult
{
    std::optional<T> value;
    std::optional<AuthError> error;

    AuthResult() = default; // neither; only as a placeholder before assignment
    AuthResult(T v) : value(std::move(v)) {}
    AuthResult(AuthError e) : error(std::move(e)) {}
    bool ok() const { return value.has_value(); }
};
