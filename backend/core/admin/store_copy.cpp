#include "admin/store_copy.h"

#include "db/pg_database.h"
#include "db/pg_dialect.h"
#include "db/sqlite_database.h"
#include "db/statement_budget.h"
#include "server.h"

#include <QCryptographicHash>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <regex>
#include <set>

namespace quillora::backend {

using pg_dialect::quotedName;

namespace {

// Values bound in one statement at most: rows are copied in batches that stay below it. libpq takes the
// description of a prepared statement's parameters (4 bytes each) in a message of at most 30,000 bytes, and drops
// the connection past it.
constexpr std::size_t valuesPerStatement = 7000;
constexpr std::size_t rowsPerStatement = 500;

std::string columnList(const std::vector<std::string>& columns)
{
    std::string list;
    for (const auto& column : columns)
        list += (list.empty() ? "" : ", ") + quotedName(column);
    return list;
}

std::vector<std::string> sourceTables(Connection& source)
{
    std::vector<std::string> tables;
    auto statement = source.prepare(
        "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY name");
    while (statement.step())
        tables.push_back(statement.text(0));
    return tables;
}

std::vector<std::string> sourceColumns(Connection& source, const std::string& table)
{
    std::vector<std::string> columns;
    auto statement = source.prepare("SELECT name FROM pragma_table_info(?1) ORDER BY cid");
    statement.bind(1, table);
    while (statement.step())
        columns.push_back(statement.text(0));
    return columns;
}

std::set<std::string> targetTables(PgConnection& target)
{
    std::set<std::string> tables;
    for (const auto& row : target.rows("SELECT tablename FROM pg_catalog.pg_tables WHERE schemaname = 'public'"))
        tables.insert(row[0]);
    return tables;
}

std::set<std::string> targetColumns(PgConnection& target, const std::string& table)
{
    std::set<std::string> columns;
    auto statement = target.prepare("SELECT column_name::text FROM information_schema.columns WHERE table_schema = "
                                    "'public' AND table_name = ?1");
    statement.bind(1, table);
    while (statement.step())
        columns.insert(statement.text(0));
    return columns;
}

// A value as both stores agree on it whatever type the column holds it in: NULL apart from every text, numbers
// in decimal with every digit a double keeps.
void addValue(QCryptographicHash& hash, const SqlValue& value)
{
    std::string text;
    if (std::holds_alternative<std::monostate>(value)) {
        hash.addData(QByteArrayView("N;"));
        return;
    }
    if (const auto* real = std::get_if<double>(&value)) {
        char buffer[40];
        std::snprintf(buffer, sizeof buffer, "%.17g", *real);
        text = buffer;
        // A whole number held as a real reads as the integer a column of the other store holds it as.
        if (text.find_first_of(".en") == std::string::npos)
            text = std::to_string(std::int64_t(*real));
    } else {
        text = *sqlText(value);
    }
    const std::string head = "V" + std::to_string(text.size()) + ":";
    hash.addData(QByteArrayView(head.data(), qsizetype(head.size())));
    hash.addData(QByteArrayView(text.data(), qsizetype(text.size())));
}

// Rows and digest of `columns` of `table`, row after row by row number.
std::pair<std::int64_t, std::string> digestOf(
    Connection& connection, const std::string& table, const std::vector<std::string>& columns)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    std::int64_t rows = 0;
    auto statement = connection.prepare("SELECT rowid" + std::string(columns.empty() ? "" : ", ") + columnList(columns)
        + " FROM " + quotedName(table) + " ORDER BY rowid");
    while (statement.step()) {
        ++rows;
        hash.addData(QByteArrayView("R"));
        for (int column = 0; column <= int(columns.size()); ++column)
            addValue(hash, statement.value(column));
    }
    return {rows, hash.result().toHex().left(16).toStdString()};
}

// The server's tables on an empty database, made as a server starting on it makes them.
void setUpTables(const std::string& url)
{
    QTemporaryDir scratch;
    if (!scratch.isValid())
        throw std::runtime_error("cannot make a temporary folder for the copy");
    Settings settings;
    settings.dataDir = scratch.path().toStdString();
    settings.database = url;
    settings.port = 0;
    const Backend server(settings);
}

void dropTables(PgConnection& target)
{
    for (const auto& table : targetTables(target))
        target.run("DROP TABLE IF EXISTS " + quotedName(table) + " CASCADE");
}

void copyTable(
    Connection& source, PgConnection& target, const std::string& table, const std::vector<std::string>& columns)
{
    std::vector<std::string> all {"rowid"};
    all.insert(all.end(), columns.begin(), columns.end());
    const std::size_t batch = std::max<std::size_t>(1, std::min(rowsPerStatement, valuesPerStatement / all.size()));
    const auto insertOf = [&](std::size_t rows) {
        std::string sql = "INSERT INTO " + quotedName(table) + " (" + columnList(all) + ") VALUES ";
        int parameter = 0;
        for (std::size_t row = 0; row < rows; ++row) {
            sql += row ? ", (" : "(";
            for (std::size_t column = 0; column < all.size(); ++column)
                sql += (column ? ", ?" : "?") + std::to_string(++parameter);
            sql += ')';
        }
        return sql;
    };
    std::vector<SqlValue> values;
    const auto flush = [&] {
        if (values.empty())
            return;
        auto insert = target.prepare(insertOf(values.size() / all.size()));
        insert.bindAll(values);
        insert.run();
        values.clear();
    };
    auto rows = source.prepare("SELECT rowid" + std::string(columns.empty() ? "" : ", ") + columnList(columns)
        + " FROM " + quotedName(table) + " ORDER BY rowid");
    while (rows.step()) {
        for (int column = 0; column < int(all.size()); ++column)
            values.push_back(rows.value(column));
        if (values.size() == batch * all.size())
            flush();
    }
    flush();
    // New rows go on numbering after the copied ones.
    target.run("SELECT setval(pg_get_serial_sequence(" + std::string("'") + quotedName(table)
        + "', 'rowid'), (SELECT coalesce(max(rowid), 0) + 1 FROM " + quotedName(table) + "), false)");
}

} // namespace

bool StoreComparison::agrees() const
{
    return std::all_of(tables.begin(), tables.end(), [](const TableComparison& table) { return table.agrees(); });
}

std::string StoreComparison::report() const
{
    std::size_t width = 5;
    for (const auto& table : tables)
        width = std::max(width, table.table.size());
    std::string out;
    char line[512];
    std::snprintf(line, sizeof line, "%-*s %12s %12s  %-16s  %-16s  %s\n", int(width), "table", "sqlite rows",
        "postgresql", "sqlite digest", "postgresql", "");
    out += line;
    int differing = 0;
    for (const auto& table : tables) {
        differing += !table.agrees();
        const std::string targetRows = table.targetRows < 0 ? "missing" : std::to_string(table.targetRows);
        std::snprintf(line, sizeof line, "%-*s %12lld %12s  %-16s  %-16s  %s\n", int(width), table.table.c_str(),
            (long long)table.sourceRows, targetRows.c_str(), table.sourceDigest.c_str(), table.targetDigest.c_str(),
            table.agrees() ? "same" : "DIFFERENT");
        out += line;
    }
    out += differing == 0
        ? "Both stores hold the same rows in all " + std::to_string(tables.size()) + " tables.\n"
        : std::to_string(differing) + " of " + std::to_string(tables.size()) + " tables differ between the stores.\n";
    return out;
}

std::string shownAddress(const std::string& url)
{
    static const std::regex inAuthority(R"(^([a-z]+://[^:/@?]*):[^@/?]*@)", std::regex::icase);
    static const std::regex asParameter(R"(([?&]password=)[^&]*)", std::regex::icase);
    std::string shown = std::regex_replace(url, inAuthority, "$1:***@");
    return std::regex_replace(shown, asParameter, "$1***");
}

StoreComparison compareStores(const std::filesystem::path& sqliteFile, const std::string& url)
{
    SqliteConnection source(sqliteFile);
    PgConnection target(url);
    target.run("SET statement_timeout = 0");
    source.exec("BEGIN");
    target.run("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
    const std::set<std::string> present = targetTables(target);
    StoreComparison comparison;
    for (const auto& table : sourceTables(source)) {
        const std::vector<std::string> columns = sourceColumns(source, table);
        TableComparison row;
        row.table = table;
        std::tie(row.sourceRows, row.sourceDigest) = digestOf(source, table, columns);
        const std::set<std::string> there
            = present.contains(table) ? targetColumns(target, table) : std::set<std::string>();
        const bool complete = !there.empty()
            && std::all_of(columns.begin(), columns.end(), [&](const std::string& c) { return there.contains(c); });
        if (complete)
            std::tie(row.targetRows, row.targetDigest) = digestOf(target, table, columns);
        comparison.tables.push_back(std::move(row));
    }
    target.run("COMMIT");
    source.exec("COMMIT");
    return comparison;
}

namespace {

// Made in an empty database before anything else of a copy, and dropped in the transaction of its rows: a database
// that holds it holds only what a copy stopped half way had made.
const std::string unfinishedCopyMark = "quillora_copy_unfinished";

// Drops what a copy stopped half way (killed, say) had left; false when the database holds no such leftovers.
bool dropUnfinishedCopy(const std::string& url)
{
    PgConnection target(url);
    if (!targetTables(target).contains(unfinishedCopyMark))
        return false;
    dropTables(target);
    return true;
}

// Every row of every table of the file into the tables set up in the database, in one transaction.
void copyRows(const std::filesystem::path& sqliteFile, const std::string& url)
{
    PgConnection target(url);
    target.run("SET statement_timeout = 0");
    SqliteConnection source(sqliteFile);
    source.exec("BEGIN");
    target.run("BEGIN");
    const std::set<std::string> present = targetTables(target);
    for (const auto& table : sourceTables(source)) {
        if (!present.contains(table)) {
            // A table this server no longer makes: made from the file's own statement.
            const auto made
                = source.scalar("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ?1", {table});
            target.exec(sqlText(made.value_or(std::monostate {})).value_or(std::string()));
        }
        const std::vector<std::string> columns = sourceColumns(source, table);
        const std::set<std::string> there = targetColumns(target, table);
        for (const auto& column : columns) {
            if (!there.contains(column))
                throw CopyRefused(
                    "the column " + table + "." + column + " of the SQLite store has no place in the database's table");
        }
        // What the set-up wrote is replaced by the file's rows.
        target.run("DELETE FROM " + quotedName(table));
        try {
            copyTable(source, target, table, columns);
        } catch (const SqlError& error) {
            throw SqlError(error.fault(), error.code(), "copying " + table + ": " + error.what());
        }
    }
    target.run("DROP TABLE " + quotedName(unfinishedCopyMark));
    target.run("COMMIT");
    source.exec("COMMIT");
}

} // namespace

StoreComparison copyStore(const std::filesystem::path& sqliteFile, const std::string& url)
{
    if (!std::filesystem::is_regular_file(sqliteFile))
        throw CopyRefused("there is no SQLite store to copy at " + sqliteFile.string());
    if (dropUnfinishedCopy(url))
        std::fprintf(stderr, "quillora-backend: the tables a copy stopped half way had left were dropped\n");
    {
        PgConnection target(url);
        const auto held = targetTables(target);
        if (!held.empty())
            throw CopyRefused("the database " + shownAddress(url) + " already holds tables (" + *held.begin()
                + (held.size() > 1 ? " and " + std::to_string(held.size() - 1) + " more" : std::string())
                + "); the copy goes only into an empty database (nothing was written)");
        target.run("CREATE TABLE " + quotedName(unfinishedCopyMark) + " (started_at TEXT)");
    }
    try {
        setUpTables(url);
        // The copy's statements read and write whole tables: no time limit.
        statement_budget::setLimit(std::chrono::milliseconds(0));
        copyRows(sqliteFile, url);
    } catch (const std::exception& error) {
        // The database was empty: it is left empty again, through a connection of its own (the copy's may be the
        // one that failed).
        std::string left;
        try {
            PgConnection cleaner(url);
            dropTables(cleaner);
        } catch (const std::exception& cleanup) {
            left = std::string("; its tables could not be dropped (") + cleanup.what() + "): the next copy drops them";
        }
        throw std::runtime_error(std::string(error.what())
            + (left.empty() ? " (nothing was kept: the database is empty again)" : " (nothing was kept" + left + ")"));
    }
    return compareStores(sqliteFile, url);
}

} // namespace quillora::backend
