#pragma once

#include <QString>

struct sqlite3;

namespace docdb::local {

// The first error of a run of SQLite calls, kept until cleared, so the run is
// checked once at its end.
class SqliteError
{
public:
    bool failed() const { return m_code != 0; }
    // The SQLite result code, and its message.
    int code() const { return m_code; }
    const QString &message() const { return m_message; }
    // The error is in the file itself: it is damaged or not a database.
    bool isDamage() const;

    // Keeps the error of a call on handle that returned rc, unless one is kept.
    void note(int rc, sqlite3 *handle);
    // Keeps a problem found in what the file holds.
    void noteDamage(const QString &what);
    void clear();

private:
    int m_code = 0;
    QString m_message;
};

} // namespace docdb::local
