#pragma once

#include <QByteArray>
#include <QString>

#include <string>

struct sqlite3_stmt;

namespace docdb::local {

class SqliteError;

// One prepared statement of a SqliteDatabase (from its statement()), bound
// and stepped in place. A failing call records its error with the database's
// and leaves the statement answering no rows, so a transaction checks once,
// at its end.
class SqliteStatement
{
public:
    // Errors go to error; a null statement answers nothing.
    SqliteStatement(SqliteError *error, sqlite3_stmt *statement) : m_error(error), m_statement(statement) {}
    SqliteStatement(SqliteStatement &&other) noexcept : m_error(other.m_error), m_statement(other.m_statement)
    {
        other.m_statement = nullptr;
    }
    SqliteStatement(const SqliteStatement &) = delete;
    SqliteStatement &operator=(const SqliteStatement &) = delete;
    // Resets the statement, so a read left half-way holds no lock.
    ~SqliteStatement();

    // Parameters count from 1, as in SQL.
    SqliteStatement &bind(int index, qint64 value);
    SqliteStatement &bind(int index, const QString &value);
    SqliteStatement &bind(int index, const QByteArray &value);
    SqliteStatement &bind(int index, const std::string &value);

    // The next row: true while there is one.
    bool next();
    // Runs a statement that answers no rows.
    void run();

    qint64 int64(int column) const;
    QString text(int column) const;
    // The text's UTF-8 in place, valid until the statement steps or resets.
    QByteArrayView textView(int column) const;
    QByteArray blob(int column) const;
    // The blob in place, valid until the statement steps or resets.
    QByteArrayView blobView(int column) const;
    bool isNull(int column) const;

private:
    SqliteError *m_error;
    sqlite3_stmt *m_statement;
};

} // namespace docdb::local
