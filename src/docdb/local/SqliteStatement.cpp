/*
 * Drives one cached sqlite3_stmt, recording every failure into the SqliteError it was given. Once
 * that error holds anything, from this or any statement sharing it, next() returns false. run()
 * then does nothing, and read loops see no rows. A move leaves the source null.
 */
#include "SqliteStatement.h"

#include "SqliteError.h"

#include <sqlite3.h>

namespace docdb::local {

namespace {
// Notes through the statement's own connection, so the message is that connection's latest.
void check(SqliteError *error, sqlite3_stmt *statement, int rc)
{
    if (rc != SQLITE_OK)
        error->note(rc, sqlite3_db_handle(statement));
}
}

SqliteStatement::~SqliteStatement()
{
    // A moved-from object holds null, so each handle is reset once.
    if (m_statement)
        sqlite3_reset(m_statement);
}

SqliteStatement &SqliteStatement::bind(int index, qint64 value)
{
    if (m_statement)
        check(m_error, m_statement, sqlite3_bind_int64(m_statement, index, value));
    return *this;
}

SqliteStatement &SqliteStatement::bind(int index, const QString &value)
{
    const QByteArray utf8 = value.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the text, since utf8 is gone when this returns.
    if (m_statement)
        check(m_error, m_statement, sqlite3_bind_text(m_statement, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT));
    return *this;
}

// A null pointer would bind NULL, so "" is passed with size 0.
SqliteStatement &SqliteStatement::bind(int index, const QByteArray &value)
{
    // An empty blob stays a blob, not NULL.
    if (m_statement)
        check(m_error, m_statement, sqlite3_bind_blob(m_statement, index, value.isEmpty() ? "" : value.constData(), int(value.size()),
                                            SQLITE_TRANSIENT));
    return *this;
}

SqliteStatement &SqliteStatement::bind(int index, const std::string &value)
{
    // A std::string goes in as a blob, not as text.
    return bind(index, QByteArray::fromStdString(value));
}

bool SqliteStatement::next()
{
    if (!m_statement || m_error->failed())
        return false;
    const int rc = sqlite3_step(m_statement);
    if (rc == SQLITE_ROW)
        return true;
    // SQLITE_DONE ends the rows without an error; any other code is noted.
    if (rc != SQLITE_DONE)
        m_error->note(rc, sqlite3_db_handle(m_statement));
    return false;
}

void SqliteStatement::run()
{
    while (next()) {
    }
}

qint64 SqliteStatement::int64(int column) const
{
    // A null statement reads as 0 here, as empty in the text and blob readers, and as NULL in
    // isNull().
    return m_statement ? sqlite3_column_int64(m_statement, column) : 0;
}

QString SqliteStatement::text(int column) const
{
    if (!m_statement)
        return {};
    const auto *data = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, column));
    return QString::fromUtf8(data, sqlite3_column_bytes(m_statement, column));
}

QByteArrayView SqliteStatement::textView(int column) const
{
    if (!m_statement)
        return {};
    const auto *data = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, column));
    return QByteArrayView(data, sqlite3_column_bytes(m_statement, column));
}

QByteArray SqliteStatement::blob(int column) const
{
    if (!m_statement)
        return {};
    const auto *data = static_cast<const char *>(sqlite3_column_blob(m_statement, column));
    return QByteArray(data, sqlite3_column_bytes(m_statement, column));
}

QByteArrayView SqliteStatement::blobView(int column) const
{
    if (!m_statement)
        return {};
    const auto *data = static_cast<const char *>(sqlite3_column_blob(m_statement, column));
    return QByteArrayView(data, sqlite3_column_bytes(m_statement, column));
}

bool SqliteStatement::isNull(int column) const
{
    return !m_statement || sqlite3_column_type(m_statement, column) == SQLITE_NULL;
}

} // namespace docdb::local
