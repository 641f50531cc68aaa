/*
 * Keeps the keychain in one hash guarded by one mutex, so every call may come from any thread.
 * While failing is set, read, write and remove refuse without touching the hash. The test-side
 * calls contains, value and writeCount read the hash even while failing is set.
 */
#include "MemoryKeychain.h"

Keychain::ReadStatus MemoryKeychain::read(const QString &key, QByteArray *data)
{
    std::lock_guard lock(m_mutex);
    // A failing store reports Failed, not NotFound, so callers can tell "no keyring" from "no
    // entry".
    if (m_failing)
        return ReadStatus::Failed;
    const auto it = m_items.constFind(key);
    if (it == m_items.constEnd())
        return ReadStatus::NotFound;
    *data = *it;
    return ReadStatus::Found;
}

bool MemoryKeychain::write(const QString &key, const QByteArray &data)
{
    std::lock_guard lock(m_mutex);
    if (m_failing)
        return false;
    // A write to an existing key replaces its data and still counts as a write.
    m_items.insert(key, data);
    ++m_writes;
    return true;
}

bool MemoryKeychain::remove(const QString &key)
{
    std::lock_guard lock(m_mutex);
    if (m_failing)
        return false;
    // Removing a key that is absent still returns true.
    m_items.remove(key);
    return true;
}

void MemoryKeychain::setFailing(bool failing)
{
    std::lock_guard lock(m_mutex);
    m_failing = failing;
}

bool MemoryKeychain::contains(const QString &key) const
{
    std::lock_guard lock(m_mutex);
    return m_items.contains(key);
}

QByteArray MemoryKeychain::value(const QString &key) const
{
    std::lock_guard lock(m_mutex);
    return m_items.value(key);
}

int MemoryKeychain::writeCount() const
{
    std::lock_guard lock(m_mutex);
    // Only writes that got past the failing check are counted.
    return m_writes;
}
