#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <vector>

// The layout of every table on the device: plain values, Qt Core only, so that the backend can build the
// same tables and its REST whitelist from it.
namespace quillora::local {

enum class ColumnType { text, integer, real };

// The SQL type name of a column type: "TEXT", "INTEGER" or "REAL".
QString sqlTypeName(ColumnType type);

struct ColumnSpec {
    QString name;
    ColumnType type = ColumnType::text;

    friend bool operator==(const ColumnSpec&, const ColumnSpec&) = default;
};

struct IndexColumn {
    QString name;
    bool ascending = true;

    friend bool operator==(const IndexColumn&, const IndexColumn&) = default;
};

struct IndexSpec {
    QString name;
    std::vector<IndexColumn> columns;

    friend bool operator==(const IndexSpec&, const IndexSpec&) = default;
};

// Every table has the text primary key `id` ahead of `columns`; it is not listed there.
struct TableSpec {
    QString name;
    std::vector<ColumnSpec> columns;
    bool localOnly = false;
    std::vector<IndexSpec> indexes;

    // The declared column of that name, or nullptr (also for `id`, which is implicit).
    const ColumnSpec* column(QStringView columnName) const;
    // True for `id` and for every declared column.
    bool hasColumn(QStringView columnName) const;
    // `id` followed by the declared columns, in order.
    QStringList columnNames() const;

    friend bool operator==(const TableSpec&, const TableSpec&) = default;
};

struct Schema {
    std::vector<TableSpec> tables;

    // The table of that name, or nullptr.
    const TableSpec* table(QStringView tableName) const;

    friend bool operator==(const Schema&, const Schema&) = default;
};

// The name of the implicit primary key column of every table.
inline constexpr QStringView idColumnName = u"id";

// The tables of the local database, in their fixed order.
const Schema& appSchema();

// "CREATE TABLE" for a table: `id` TEXT PRIMARY KEY NOT NULL, then the columns with their types.
QString createTableStatement(const TableSpec& table);
// One "CREATE INDEX" per declared index of the table, in order.
QStringList createIndexStatements(const TableSpec& table);
// A name of the schema in double quotes, ready to be put into SQL. Names come only from the schema.
QString quoteIdentifier(QStringView name);

} // namespace quillora::local
