#pragma once

#include <QByteArray>
#include <QString>

// A store of small secrets keyed by name. Calls block the calling thread until
// the store answers; implementations are safe to call from any one thread at a
// time per instance unless they say otherwise.
class Keychain
{
public:
    enum class ReadStatus { Found, NotFound, Failed };

    virtual ~Keychain() = default;

    virtual ReadStatus read(const QString &key, QByteArray *data) = 0;
    // Replaces the item's data, or adds the item. False when the store refused.
    virtual bool write(const QString &key, const QByteArray &data) = 0;
    // An absent item counts as removed. False when the store refused.
    virtual bool remove(const QString &key) = 0;
};
