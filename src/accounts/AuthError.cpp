/*
 * Picks the text shown to the member for an AuthError. API and Google failures use their own
 * messages, while a transport failure maps Qt's network code to a short fixed sentence.
 */
#include "AuthError.h"

QString AuthError::message() const
{
    switch (kind) {
    case Kind::Api:
        return api.errorDescription();
    case Kind::Google:
        return google.message();
    case Kind::Transport:
        // Only Transport reaches the second switch, which looks at the network code.
        break;
    }
    switch (network) {
    // Connectivity failures, including the request timeout from AuthAPI::send, all read as "No
    // network.".
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TimeoutError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::UnknownNetworkError:
        return QStringLiteral("No network.");
    // Qt's own error strings name the request URL, which must not be shown:
    // these short texts take their place.
    case QNetworkReply::ConnectionRefusedError:
        return QStringLiteral("Could not connect to the server.");
    case QNetworkReply::OperationCanceledError:
        return QStringLiteral("The request was cancelled.");
    case QNetworkReply::SslHandshakeFailedError:
        return QStringLiteral("A secure connection to the server could not be made.");
    case QNetworkReply::ProtocolUnknownError:
    // makeRequest rejects a URL with ProtocolInvalidOperationError, so this case covers a refused
    // service address.
    case QNetworkReply::ProtocolInvalidOperationError:
        return QStringLiteral("The server address is not allowed.");
    // Any other code, such as an HTTP-level error from Qt, gets the generic text.
    default:
        return QStringLiteral("The request failed.");
    }
}
