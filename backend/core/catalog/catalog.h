#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quillora::backend {

// How a column is stored and shown: booleans are stored as 0/1 and shown as true/false, JSON columns hold
// validated JSON text and are shown as JSON.
enum class ColumnType { text, integer, real, boolean, json };

struct ColumnDef {
    std::string name;
    ColumnType type = ColumnType::text;
    std::string defaultSql; // an SQLite DEFAULT expression, or empty
    bool notNull = false;
};

struct UniqueKey {
    std::vector<std::string> columns;
    std::string name; // as the hosted database would name it: t_pkey, t_a_b_key
};

// A many-to-one link: `column` of this table holds an `id` of `target`.
struct ForeignKey {
    std::string column;
    std::string target;
};

struct TableDef {
    std::string name;
    std::vector<ColumnDef> columns; // `id` first
    std::vector<UniqueKey> uniqueKeys; // the primary key first
    std::vector<ForeignKey> foreignKeys;
    bool synced = false; // a table of the device's schema

    const ColumnDef* column(const std::string& columnName) const;
    const ForeignKey* foreignKey(const std::string& columnName) const;
    // The unique key made of exactly these columns (in any order), or nullptr.
    const UniqueKey* uniqueKeyOn(std::vector<std::string> columnNames) const;
};

// The tables the REST interface may name: every synced table of the device's schema (local-only ones are
// left out) and the backend's own tables. Nothing outside it reaches SQL text.
class Catalog {
public:
    static const Catalog& standard();

    const TableDef* table(const std::string& name) const;
    const std::vector<TableDef>& tables() const { return m_tables; }

    // CREATE TABLE / ALTER TABLE ADD COLUMN / CREATE INDEX statements that bring a database to this layout.
    // `existingColumns` maps each present table to its present columns.
    std::vector<std::string> migration(const std::map<std::string, std::vector<std::string>>& existingColumns) const;

private:
    std::vector<TableDef> m_tables;
    std::map<std::string, std::size_t> m_byName;
    void add(TableDef table);
    void linkForeignKeys();
};

// A name of the catalogue in double quotes (names never come from a request).
std::string quoted(const std::string& identifier);

} // namespace quillora::backend
