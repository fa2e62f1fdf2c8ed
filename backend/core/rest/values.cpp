/*
 * Turns the text and JSON values of a request into the values bound to SQL, and builds JSON text
 * and typed SQL fragments. filterValue and bodyValue choose a parser by column type; the parsers
 * answer nullopt for what they cannot read, and the two callers turn that into a PgError through
 * invalid. Booleans travel as the integers 0 and 1, which is why typedAs casts them to BIGINT.
 * proposedRow takes values already converted and gives each placeholder the cast of its column.
 */
#include "rest/values.h"

#include "rest/pg_error.h"
#include "rest/sql_params.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace quillora::backend {

namespace {

const char* typeName(ColumnType type)
{
    switch (type) {
    case ColumnType::integer:
        return "integer";
    case ColumnType::real:
        return "double precision";
    case ColumnType::boolean:
        return "boolean";
    case ColumnType::json:
        return "jsonb";
    case ColumnType::text:
        break;
    }
    return "text";
}

// Being noreturn, this lets the switches below call it at the end of a case without a break. Text
// "abc" for an integer column gives: invalid input syntax for type integer: "abc".
[[noreturn]] void invalid(const ColumnDef& column, const std::string& text)
{
    throw PgError(
        "22P02", std::string("invalid input syntax for type ") + typeName(column.type) + ": \"" + text + "\"");
}

std::optional<std::int64_t> parseInteger(const std::string& text)
{
    if (text.empty())
        return std::nullopt;
    char* end = nullptr;
    // strtoll sets errno on overflow but never clears it, so an older error would otherwise refuse
    // a good number.
    errno = 0;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    // The end pointer must reach the last byte: "12a" stops at the "a" and is refused, not read as
    // 12.
    if (errno != 0 || end != text.c_str() + text.size())
        return std::nullopt;
    return value;
}

std::optional<double> parseReal(const std::string& text)
{
    // A decimal number, maybe with an exponent: no blanks, no hexadecimal, no infinity.
    static const QRegularExpression form(QStringLiteral("^[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][+-]?[0-9]+)?$"));
    if (text.empty() || !form.match(QString::fromStdString(text)).hasMatch())
        return std::nullopt;
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    // The pattern leaves two cases to this check: "1e999" overflows to infinity, and "1\n" matches
    // because $ also accepts a final line break, but strtod stops before it.
    if (end != text.c_str() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// Takes its text by value, since it lowers the ASCII letters in place: "TRUE" and "Yes" give 1,
// "Off" gives 0. Only whole words count, so "tr" gives nullopt.
std::optional<std::int64_t> parseBoolean(std::string text)
{
    for (auto& c : text)
        c = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (text == "true" || text == "t" || text == "1" || text == "yes" || text == "on" || text == "y")
        return 1;
    if (text == "false" || text == "f" || text == "0" || text == "no" || text == "off" || text == "n")
        return 0;
    return std::nullopt;
}

// A text as every store keeps it: valid Unicode (no lone surrogate) without NUL, which PostgreSQL cannot hold.
std::string storedText(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.unicode() == 0)
            throw PgError("22P05", "unsupported Unicode escape sequence", "\\u0000 cannot be converted to text.");
        // A proper pair is stepped over as one character, so any surrogate that reaches the check
        // below stands alone.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            ++i;
            continue;
        }
        if (c.isSurrogate())
            throw PgError(
                "22P02", "invalid input syntax for type json", "Unicode low surrogate must follow a high surrogate.");
    }
    return text.toStdString();
}

std::string numberText(double number)
{
    // Below 9.0e15, under 2^53, every whole double is exact and fits the integer type, so 3.0
    // becomes "3" with no exponent. Other numbers get 17 significant digits, enough to read back
    // the same double: 0.1 becomes "0.10000000000000001".
    if (std::floor(number) == number && std::fabs(number) < 9.0e15)
        return std::to_string(std::int64_t(number));
    return QString::number(number, 'g', 17).toStdString();
}

} // namespace

// QJsonDocument holds only an object or an array at its top, so the scalar kinds are written by
// hand. Null and undefined both end as "null".
std::string compactJson(const QJsonValue& value)
{
    if (value.isObject())
        return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact).toStdString();
    if (value.isArray())
        return QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact).toStdString();
    if (value.isString())
        return jsonString(value.toString().toStdString());
    if (value.isBool())
        return value.toBool() ? "true" : "false";
    if (value.isDouble())
        return numberText(value.toDouble());
    return "null";
}

std::string jsonString(const std::string& text)
{
    std::string out;
    out.reserve(text.size() + 2);
    appendJsonString(out, text);
    return out;
}

void appendJsonString(std::string& out, std::string_view text)
{
    out += '"';
    // The bytes are read as unsigned so that those of multi-byte UTF-8 characters, 0x80 and up,
    // are not taken for control characters and pass through unchanged.
    for (const unsigned char c : text) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (c < 0x20) {
                static const char hex[] = "0123456789abcdef";
                out += "\\u00";
                out += hex[c >> 4];
                out += hex[c & 15];
            } else {
                out += char(c);
            }
        }
    }
    out += '"';
}

SqlValue filterValue(const ColumnDef& column, const std::string& text)
{
    switch (column.type) {
    case ColumnType::integer:
        if (const auto value = parseInteger(text))
            return *value;
        invalid(column, text);
    case ColumnType::real:
        if (const auto value = parseReal(text))
            return *value;
        invalid(column, text);
    case ColumnType::boolean:
        if (const auto value = parseBoolean(text))
            return *value;
        invalid(column, text);
    case ColumnType::text:
    case ColumnType::json:
        break;
    }
    // Text and JSON filters are passed on as given, without a syntax check.
    return text;
}

SqlValue bodyValue(const ColumnDef& column, const QJsonValue& value)
{
    // This comes before the type switch, so JSON null is stored as SQL NULL in a json column too,
    // not as the text "null".
    if (value.isNull() || value.isUndefined())
        return std::monostate {};
    switch (column.type) {
    case ColumnType::text:
        if (value.isString())
            return storedText(value.toString());
        if (value.isDouble())
            return numberText(value.toDouble());
        // Booleans, arrays and objects sent to a text column are kept as their JSON text.
        return compactJson(value);
    case ColumnType::json:
        return compactJson(value);
    case ColumnType::integer:
        if (value.isDouble()) {
            const double number = value.toDouble();
            // The bound lies under 2^63, about 9.22e18, so the cast cannot overflow. 3.0 is taken
            // as 3, while 3.5 falls through to the error.
            if (std::floor(number) == number && std::fabs(number) < 9.2e18)
                return std::int64_t(number);
        } else if (value.isString()) {
            if (const auto parsed = parseInteger(value.toString().toStdString()))
                return *parsed;
        }
        invalid(column, value.isString() ? value.toString().toStdString() : compactJson(value));
    case ColumnType::real:
        if (value.isDouble())
            return value.toDouble();
        if (value.isString()) {
            if (const auto parsed = parseReal(value.toString().toStdString()))
                return *parsed;
        }
        invalid(column, value.isString() ? value.toString().toStdString() : compactJson(value));
    case ColumnType::boolean:
        if (value.isBool())
            return std::int64_t(value.toBool() ? 1 : 0);
        // Only the numbers 0 and 1 stand for a boolean; 2 reaches the error below.
        if (value.isDouble() && (value.toDouble() == 0 || value.toDouble() == 1))
            return std::int64_t(value.toDouble());
        if (value.isString()) {
            if (const auto parsed = parseBoolean(value.toString().toStdString()))
                return *parsed;
        }
        invalid(column, value.isString() ? value.toString().toStdString() : compactJson(value));
    }
    return std::monostate {};
}

std::string typedAs(const ColumnDef& column, const std::string& expression)
{
    switch (column.type) {
    case ColumnType::integer:
    case ColumnType::boolean:
        return "CAST(" + expression + " AS BIGINT)";
    case ColumnType::real:
        return "CAST(" + expression + " AS DOUBLE PRECISION)";
    case ColumnType::text:
    case ColumnType::json:
        break;
    }
    return "CAST(" + expression + " AS TEXT)";
}

// Every column of the table gets a placeholder, in table order, numbered on from what params
// already holds. With empty params and columns id (text) and score (real), giving only id yields
// CAST(?1 AS TEXT) and CAST(?2 AS DOUBLE PRECISION), with NULL bound to ?2.
std::string proposedRow(
    const TableDef& table, const std::vector<std::pair<const ColumnDef*, SqlValue>>& values, SqlParams& params)
{
    std::string row;
    for (const auto& column : table.columns) {
        // Columns are matched by address, so the pointers in values must point into this same
        // table's columns; a copied ColumnDef would count as not given. If a column appears twice,
        // the first value wins.
        const auto given
            = std::find_if(values.begin(), values.end(), [&](const auto& value) { return value.first == &column; });
        row += (row.empty() ? "SELECT " : ", ")
            + typedAs(column, params.add(given == values.end() ? SqlValue() : given->second)) + " AS "
            + quoted(column.name);
    }
    return row;
}

} // namespace quillora::backend
