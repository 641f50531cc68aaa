#pragma once

#include "SqliteError.h"
#include "SqliteStatement.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <memory>

struct sqlite3;
struct sqlite3_stmt;

namespace docdb::local {

// An open SQLite file, through its C API. Statements are prepared once and
// kept. The first error since clearError() is kept too, so a run of
// statements is checked once; later statements do nothing until then.
class SqliteDatabase
{
public:
    // Opens (or creates) the file; nothing on failure, with the reason.
    static std::unique_ptr<SqliteDatabase> open(const QString &path, QString *error);
    ~SqliteDatabase();

    SqliteDatabase(const SqliteDatabase &) = delete;
    SqliteDatabase &operator=(const SqliteDatabase &) = delete;

    // Runs one or more statements without parameters.
    void exec(const char *sql);
    // The statement for this text, reset and unbound.
    SqliteStatement statement(const char *sql);
    qint64 lastInsertId() const;
    int changes() const;

    bool failed() const { return m_error.failed(); }
    // The SQLite result code of the first error, and its message.
    int errorCode() const { return m_error.code(); }
    const QString &errorMessage() const { return m_error.message(); }
    // The first error is in the file itself: it is damaged or not a database.
    bool fileIsDamaged() const { return m_error.isDamage(); }
    void clearError() { m_error.clear(); }
    // Records a problem found in what the file holds.
    void noteDamage(const QString &what) { m_error.noteDamage(what); }

private:
    explicit SqliteDatabase(sqlite3 *handle) : m_handle(handle) {}

    sqlite3 *m_handle;
    QHash<QByteArray, sqlite3_stmt *> m_statements; // by their text
    SqliteError m_error;
};

} // namespace docdb::local
