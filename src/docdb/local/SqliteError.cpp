/*
 * Holds only the first error noted since clear(), from SQLite or from noteDamage().
 */
#include "SqliteError.h"

#include <sqlite3.h>

namespace docdb::local {

bool SqliteError::isDamage() const
{
    // The low byte is the primary code: SQLITE_CORRUPT_INDEX reduces to SQLITE_CORRUPT.
    const int primary = m_code & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

void SqliteError::note(int rc, sqlite3 *handle)
{
    if (failed())
        return;
    m_code = rc;
    const char *message = handle ? sqlite3_errmsg(handle) : nullptr;
    // An empty message falls back to the code's generic text.
    m_message = QString::fromUtf8(message && *message ? message : sqlite3_errstr(rc));
}

void SqliteError::noteDamage(const QString &what)
{
    if (failed())
        return;
    m_code = SQLITE_CORRUPT;
    m_message = what;
}

void SqliteError::clear()
{
    m_code = 0;
    m_message.clear();
}

} // namespace docdb::local
