#pragma once

#include <QString>

#include <string>

namespace docdb::remote {

// Text as the wire and gRPC take it, and back.
inline std::string toUtf8String(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), size_t(bytes.size()));
}

inline QString fromUtf8String(const std::string &text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

} // namespace docdb::remote
