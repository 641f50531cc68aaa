#pragma once

#include "Keychain.h"

#include <QHash>

#include <mutex>

// A keychain held in memory: safe from any thread, and able to act
// as a store that refuses every call (no keyring on the machine).
class MemoryKeychain : public Keychain
{
public:
    ReadStatus read(const QString &key, QByteArray *data) override;
    bool write(const QString &key, const QByteArray &data) override;
    bool remove(const QString &key) override;

    void setFailing(bool failing);
    bool contains(const QString &key) const;
    QByteArray value(const QString &key) const;
    int writeCount() const;

private:
    mutable std::mutex m_mutex;
    QHash<QString, QByteArray> m_items;
    bool m_failing = false;
    int m_writes = 0;
};
