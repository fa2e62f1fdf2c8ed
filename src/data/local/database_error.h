#pragma once

#include <QString>

#include <stdexcept>

namespace quillora::local {

// A statement or the database itself failed. Carries SQLite's result codes and the statement's text.
class DatabaseError : public std::runtime_error {
public:
    DatabaseError(int extendedCode, const QString& message, const QString& sql = {});

    // The primary result code (SQLITE_CONSTRAINT, SQLITE_ERROR, ...) and the extended one.
    int code() const { return m_extendedCode & 0xff; }
    int extendedCode() const { return m_extendedCode; }
    // SQLite's own message, such as "no such column: x" or "UNIQUE constraint failed: mark.id".
    const QString& message() const { return m_message; }
    const QString& sql() const { return m_sql; }

private:
    int m_extendedCode;
    QString m_message;
    QString m_sql;
};

// The database handle was used in a way that is a programming error: read before it was assigned,
// assigned twice, or used after it was closed.
class DatabaseStateError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

} // namespace quillora::local
