/*
 * Expresses failures as PostgreSQL and PostgREST errors, each with a code, a message and an HTTP
 * status. translateSqlError chooses the code from the fault that SqlError carries and, for unique
 * and NOT NULL faults, reads the column names out of SQLite's message. The functions in pg build
 * errors that do not start from a SqlError. Either way the result is a PgError, whose body() gives
 * the JSON answer and whose httpStatus() gives the status, derived from the code unless one was
 * set explicitly.
 */
#include "rest/pg_error.h"

#include "catalog/catalog.h"
#include "db/database.h"

#include <QJsonValue>

namespace quillora::backend {

namespace {

QJsonValue optionalText(const std::optional<std::string>& text)
{
    return text ? QJsonValue(QString::fromStdString(*text)) : QJsonValue(QJsonValue::Null);
}

// Words a JSON value as PostgreSQL prints it in error details: booleans as t and f, whole numbers
// without a fraction (3.0 gives 3), a missing column as null. Arrays and objects come out as a
// question mark.
std::string valueText(const QJsonValue& value)
{
    if (value.isString())
        return value.toString().toStdString();
    if (value.isNull() || value.isUndefined())
        return "null";
    if (value.isBool())
        return value.toBool() ? "t" : "f";
    if (value.isDouble()) {
        const double number = value.toDouble();
        return number == double(qint64(number)) ? std::to_string(qint64(number))
                                                : QString::number(number).toStdString();
    }
    return "?";
}

// "UNIQUE constraint failed: t.a, t.b" gives {a, b}.
std::vector<std::string> constraintColumns(const std::string& message)
{
    // Without a colon and space in the message there are no columns to read, and the list stays
    // empty; callers must allow for that.
    std::vector<std::string> columns;
    const auto colon = message.find(": ");
    if (colon == std::string::npos)
        return columns;
    std::string rest = message.substr(colon + 2);
    std::size_t start = 0;
    while (start < rest.size()) {
        auto end = rest.find(", ", start);
        if (end == std::string::npos)
            end = rest.size();
        std::string item = rest.substr(start, end - start);
        // Drops the table prefix, so person.phone becomes phone.
        if (const auto dot = item.find('.'); dot != std::string::npos)
            item = item.substr(dot + 1);
        columns.push_back(item);
        // Steps over the comma and space. After the last item end is the length of the text, so
        // start passes it and the loop stops.
        start = end + 2;
    }
    return columns;
}

// "Failing row contains (…)": the written values in the table's column order, as the database words it.
std::optional<std::string> failingRow(const TableDef* table, const QJsonObject& row)
{
    // Without the table definition the column order is unknown, so no details are given.
    if (!table)
        return std::nullopt;
    std::string values;
    for (const auto& column : table->columns)
        values += (values.empty() ? "" : ", ") + valueText(row.value(QString::fromStdString(column.name)));
    return "Failing row contains (" + values + ").";
}

} // namespace

PgError::PgError(std::string code, const std::string& message, std::optional<std::string> details,
    std::optional<std::string> hint, std::optional<int> status)
    : std::runtime_error(message)
    , m_code(std::move(code))
    , m_details(std::move(details))
    , m_hint(std::move(hint))
    , m_status(status)
{
}

int PgError::httpStatus(bool authenticated) const
{
    // A status given to the constructor wins over the one the code would map to.
    return m_status ? *m_status : httpStatusForCode(m_code, authenticated);
}

QJsonObject PgError::body() const
{
    // Absent details and hint are written as JSON null, so all four keys are present in every
    // answer.
    return {{QLatin1String("code"), QString::fromStdString(m_code)},
        {QLatin1String("message"), QString::fromUtf8(what())}, {QLatin1String("details"), optionalText(m_details)},
        {QLatin1String("hint"), optionalText(m_hint)}};
}

int httpStatusForCode(const std::string& code, bool authenticated)
{
    static const std::map<std::string, int> exact = {
        {"23505", 409},
        {"23503", 409},
        {"23502", 400},
        {"23514", 400},
        {"42P01", 404},
        {"42883", 404},
        {"25006", 405},
        {"P0001", 400},
        {"PGRST100", 400},
        {"PGRST102", 400},
        {"PGRST103", 416},
        {"PGRST116", 406},
        {"PGRST200", 400},
        {"PGRST201", 300},
        {"PGRST202", 404},
        {"PGRST204", 400},
        {"PGRST205", 404},
        {"PGRST301", 401},
        {"PGRST302", 401},
        {"PGRST303", 401},
        {"PGRST105", 405},
    };
    // The one code whose status depends on the caller, so it cannot sit in the fixed table.
    if (code == "42501")
        return authenticated ? 403 : 401;
    if (const auto found = exact.find(code); found != exact.end())
        return found->second;
    // Whole SQLSTATE classes are matched by their first two characters, after the exact codes:
    // 53100 for a full disk gives 503, and XX000 gives 500. A code matched nowhere, such as 42703,
    // falls through to 400.
    if (code.rfind("08", 0) == 0 || code.rfind("53", 0) == 0)
        return 503;
    if (code.rfind("40", 0) == 0 || code.rfind("XX", 0) == 0)
        return 500;
    return 400;
}

namespace {

PgError writeOverBudget(const WriteOverBudget& error)
{
    const std::string budget = std::to_string(error.budget().count()) + " ms";
    // The advice names a number only when at least one row would fit; otherwise it would tell the
    // caller to send 0 rows.
    const std::string fit = error.rowsThatFit() > 0
        ? "Send at most " + std::to_string(error.rowsThatFit()) + " rows in one write."
        : std::string("Send fewer rows in one write.");
    return PgError("57014", "canceling the write: it held the writer for more than its " + budget,
        "It had changed " + std::to_string(error.rowsChanged()) + " rows in " + budget + "; nothing was kept.", fit);
}

} // namespace

PgError translateSqlError(const SqlError& error, const TableDef* table, const QJsonObject& row)
{
    const std::string tableName = table ? table->name : std::string("?");
    const std::string message = error.what();
    // Must come before the switch: WriteOverBudget is a kind of SqlError, and only the derived
    // type carries the budget and the row counts that the answer quotes.
    if (const auto* overBudget = dynamic_cast<const WriteOverBudget*>(&error))
        return writeOverBudget(*overBudget);
    switch (error.fault()) {
    case SqlFault::unique: {
        const auto columns = constraintColumns(message);
        // SQLite names the columns but not the constraint, so the key is looked up by its columns.
        // If none is found, the name is made from the table, as in person_key, and the columns
        // from the message are used.
        const UniqueKey* key = table ? table->uniqueKeyOn(columns) : nullptr;
        const std::string name = key ? key->name : tableName + "_key";
        std::string names;
        std::string values;
        // With a known key, its own column order is used for both lists. A clash on school_id 4
        // and code A1 gives "Key (school_id, code)=(4, A1) already exists."; a column missing from
        // row shows as null.
        for (const auto& column : key ? key->columns : columns) {
            names += (names.empty() ? "" : ", ") + column;
            values += (values.empty() ? "" : ", ") + valueText(row.value(QString::fromStdString(column)));
        }
        return PgError("23505", "duplicate key value violates unique constraint \"" + name + "\"",
            "Key (" + names + ")=(" + values + ") already exists.");
    }
    case SqlFault::notNull: {
        // SQLite's message has the same form here, so the same reader serves; a message without
        // columns gives a question mark as the name.
        const auto columns = constraintColumns(message);
        const std::string column = columns.empty() ? std::string("?") : columns.front();
        return PgError("23502",
            "null value in column \"" + column + "\" of relation \"" + tableName + "\" violates not-null constraint",
            failingRow(table, row));
    }
    case SqlFault::check:
        return PgError("23514", "new row for relation \"" + tableName + "\" violates check constraint");
    case SqlFault::foreignKey:
        return PgError("23503", "insert or update on table \"" + tableName + "\" violates foreign key constraint");
    case SqlFault::busy:
        // 55P03 is not in the status table or in a listed class and would give 400, so 503 is set
        // here to mark the failure as temporary.
        return PgError("55P03", "the database is busy, try again", std::nullopt, std::nullopt, 503);
    case SqlFault::interrupted:
        return PgError("57014", "canceling statement due to statement timeout");
    case SqlFault::full:
        return PgError("53100", "could not extend file: no space left on device");
    case SqlFault::readOnly:
        return PgError("25006", "cannot execute the statement in a read-only transaction");
    case SqlFault::other:
        // These faults have no category of their own and are told apart by their message text.
        // Rewording a message where it is raised would send it to the internal error below.
        if (message.find("invalid regular expression") != std::string::npos)
            return PgError("2201B", message);
        if (message.find("too long to match a pattern") != std::string::npos)
            return PgError("54000", message);
        if (message.find("LIKE or GLOB pattern too complex") != std::string::npos)
            return PgError("54000", "the like pattern is too long");
        // "too many" counts only at the very start of the message, unlike the other texts, which
        // may stand anywhere in it.
        if (message.find("parser stack overflow") != std::string::npos
            || message.find("Expression tree is too large") != std::string::npos || message.find("too many") == 0)
            return PgError("54000", "the query is too complex", message);
        break;
    default:
        break;
    }
    // The caller gets a general message with status 500; the original text goes into the details.
    return PgError("XX000", "internal database error", message);
}

namespace pg {

PgError parseError(const std::string& what, const std::string& input, const std::string& details)
{
    return PgError("PGRST100", "\"failed to parse " + what + " (" + input + ")\"",
        details.empty() ? std::optional<std::string>() : details);
}

PgError unknownColumn(const std::string& table, const std::string& column)
{
    return PgError("42703", "column " + table + "." + column + " does not exist");
}

PgError unknownTable(const std::string& table)
{
    return PgError("PGRST205", "Could not find the table 'public." + table + "' in the schema cache");
}

PgError invalidBody(const std::string& message)
{
    return PgError("PGRST102", message);
}

PgError rowSecurity(const std::string& table)
{
    // Shares 42501 with a refused privilege, so an anonymous caller gets 401 and a signed-in one
    // 403.
    return PgError("42501", "new row violates row-level security policy for table \"" + table + "\"");
}

} // namespace pg

} // namespace quillora::backend
