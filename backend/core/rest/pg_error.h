#pragma once

#include <QJsonObject>

#include <optional>
#include <stdexcept>
#include <string>

namespace quillora::backend {

class SqlError;
struct TableDef;

// An error of the REST interface: a SQLSTATE or PGRST code with the hosted message, details and hint.
class PgError : public std::runtime_error {
public:
    PgError(std::string code, const std::string& message, std::optional<std::string> details = std::nullopt,
        std::optional<std::string> hint = std::nullopt, std::optional<int> status = std::nullopt);

    const std::string& code() const { return m_code; }
    const std::optional<std::string>& details() const { return m_details; }

    // The HTTP status of the code: 42501 answers 403 to a signed-in caller and 401 to an anonymous one.
    int httpStatus(bool authenticated) const;
    // {"code","message","details","hint"}.
    QJsonObject body() const;

private:
    std::string m_code;
    std::optional<std::string> m_details;
    std::optional<std::string> m_hint;
    std::optional<int> m_status;
};

// The HTTP status of a SQLSTATE or PGRST code, as the hosted REST service maps it.
int httpStatusForCode(const std::string& code, bool authenticated);

// Turns a failing SQLite statement into the error the hosted database would raise. `table` and `row` name the
// table written and, for a unique violation, the row's values by column (for the "Key (...)=(...)" details).
PgError translateSqlError(const SqlError& error, const TableDef* table = nullptr, const QJsonObject& row = {});

namespace pg {
PgError parseError(const std::string& what, const std::string& input, const std::string& details = {});
PgError unknownColumn(const std::string& table, const std::string& column); // 42703
PgError unknownTable(const std::string& table); // PGRST205
PgError invalidBody(const std::string& message); // PGRST102
PgError rowSecurity(const std::string& table); // 42501
} // namespace pg

} // namespace quillora::backend
