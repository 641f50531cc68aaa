/*
 * Wraps one sqlite3 connection. statement() prepares each distinct SQL text once and hands back
 * the cached handle. exec, statement and every SqliteStatement record into the one shared
 * SqliteError, whose first error sticks.
 */
#include "SqliteDatabase.h"

#include <sqlite3.h>

namespace docdb::local {

std::unique_ptr<SqliteDatabase> SqliteDatabase::open(const QString &path, QString *error)
{
    // NOFOLLOW refuses a path that is a symbolic link.
    sqlite3 *handle = nullptr;
    // One thread uses a connection: SQLite need not lock it on every call.
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &handle,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_NOMUTEX,
                                   nullptr);
    if (rc != SQLITE_OK) {
        // SQLite may hand back a handle even on failure; its message is then the more precise one,
        // and it is still closed.
        if (error)
            *error = QString::fromUtf8(handle ? sqlite3_errmsg(handle) : sqlite3_errstr(rc));
        sqlite3_close_v2(handle);
        return nullptr;
    }
    // Extended codes are what SqliteError::isDamage masks down to the primary one.
    sqlite3_extended_result_codes(handle, 1);
    return std::unique_ptr<SqliteDatabase>(new SqliteDatabase(handle));
}

SqliteDatabase::~SqliteDatabase()
{
    for (sqlite3_stmt *statement : std::as_const(m_statements))
        sqlite3_finalize(statement);
    sqlite3_close_v2(m_handle);
}

void SqliteDatabase::exec(const char *sql)
{
    if (failed())
        return;
    const int rc = sqlite3_exec(m_handle, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        m_error.note(rc, m_handle);
}

SqliteStatement SqliteDatabase::statement(const char *sql)
{
    // Looked up without copying the text; the key stored on insert is a deep copy. Two callers
    // with the same text share one handle, so a second statement() resets one still being read.
    const QByteArray key = QByteArray::fromRawData(sql, qsizetype(qstrlen(sql)));
    auto it = m_statements.find(key);
    if (it == m_statements.end()) {
        sqlite3_stmt *prepared = nullptr;
        const int rc = sqlite3_prepare_v3(m_handle, sql, -1, SQLITE_PREPARE_PERSISTENT, &prepared, nullptr);
        if (rc != SQLITE_OK) {
            m_error.note(rc, m_handle);
            return SqliteStatement(&m_error, nullptr);
        }
        it = m_statements.insert(QByteArray(sql), prepared);
    }
    sqlite3_reset(it.value());
    sqlite3_clear_bindings(it.value());
    return SqliteStatement(&m_error, it.value());
}

qint64 SqliteDatabase::lastInsertId() const
{
    return sqlite3_last_insert_rowid(m_handle);
}

int SqliteDatabase::changes() const
{
    return sqlite3_changes(m_handle);
}

} // namespace docdb::local
