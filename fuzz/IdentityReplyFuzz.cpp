// Any reply body of the identity services, and any saved session, as bytes.
#include "AuthAPI.h"
#include "AuthTokens.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    (void)AuthTokens::fromJson(bytes);

    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    if (!document.isObject())
        return 0;
    const QJsonObject reply = document.object();
    const AuthResult<AuthTokens> tokens = AuthAPI::parseSignIn(reply);
    // Whatever lifetime the reply gives, its tokens can be saved and read back.
    if (tokens.ok()) {
        const auto back = AuthTokens::fromJson(tokens.value->toJson());
        if (!back || back->uid != tokens.value->uid
            || std::abs(back->expiresAt.msecsTo(tokens.value->expiresAt)) >= 1000)
            __builtin_trap();
    }
    const QJsonValue message = reply.value(QLatin1String("error")).toObject().value(QLatin1String("message"));
    const QString code = AuthAPI::errorCode(message.toString());
    (void)AuthError::fromApi(AuthAPIError::server(code)).message();
    (void)AuthAPI::seconds(reply.value(QLatin1String("expires_in")));
    return 0;
}
