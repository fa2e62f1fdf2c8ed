/*
 * Builds the list of tables and columns that the REST side may name, once per process, and turns
 * it into SQL that creates or extends a database. Catalog::standard() merges the device's synced
 * tables, the extra columns and the backend's own tables, then fills in defaults, primary keys and
 * foreign keys in passes that rely on the earlier ones. Requests look tables up by name and then
 * ask a TableDef for its columns, links and keys. migration() walks the same definitions, compares
 * them with the columns a database already has and returns statements to be run in the given
 * order.
 */
#include "catalog/catalog.h"

#include "catalog/backend_tables.h"
#include "data/local/schema/schema.h"

#include <algorithm>
#include <set>
#include <sstream>
#include <stdexcept>

namespace quillora::backend {

namespace {

// Yields a version 4 UUID: the third group starts with a fixed 4 and the fourth with one of 8, 9,
// a or b. The substr(..., 2) calls cut four hex digits to three to make room for those marks.
// SQLite takes an expression as a DEFAULT only inside parentheses, hence the outer pair.
const char* const uuidDefault
    = "(lower(hex(randomblob(4))) || '-' || lower(hex(randomblob(2))) || '-4' || substr(lower(hex(randomblob(2))), 2)"
      " || '-' || substr('89ab', 1 + (abs(random()) % 4), 1) || substr(lower(hex(randomblob(2))), 2) || '-' ||"
      " lower(hex(randomblob(6))))";
// UTC with milliseconds and a fixed offset, so values written by this default sort by time when
// compared as text.
const char* const nowDefault = "(strftime('%Y-%m-%dT%H:%M:%f+00:00', 'now'))";

// Defaults the backend fills for columns a client leaves out.
const std::map<std::string, std::string>& columnDefaults()
{
    static const std::map<std::string, std::string> defaults = {
        {"organization.status", "'pending'"},
        {"org_offer.status", "'active'"},
        {"scholarship_application.status", "'submitted'"},
        {"notification.is_read", "0"},
    };
    return defaults;
}

// Integer columns of the device's schema that hold truth values.
bool isBooleanName(const std::string& name)
{
    return name.rfind("is_", 0) == 0 || name == "allows_subject_choice" || name == "approved" || name == "pinned";
}

ColumnType parseType(const std::string& name)
{
    if (name == "integer")
        return ColumnType::integer;
    if (name == "real")
        return ColumnType::real;
    if (name == "boolean")
        return ColumnType::boolean;
    if (name == "json")
        return ColumnType::json;
    if (name == "text")
        return ColumnType::text;
    // Reached while the static catalogue is being built, so a misspelt type in a declaration makes
    // the first call of standard() throw instead of quietly becoming text.
    throw std::logic_error("unknown column type " + name);
}

// Splits on whitespace: "grade:integer note" gives an integer column `grade` and a text column
// `note`, the latter keeping ColumnDef's default type. An empty spec gives no columns.
std::vector<ColumnDef> parseColumns(const char* spec)
{
    std::vector<ColumnDef> columns;
    std::istringstream words(spec);
    std::string word;
    while (words >> word) {
        // Without a colon this is npos, and substr(0, npos) then takes the whole word.
        const auto colon = word.find(':');
        ColumnDef column;
        column.name = word.substr(0, colon);
        if (colon != std::string::npos)
            column.type = parseType(word.substr(colon + 1));
        columns.push_back(std::move(column));
    }
    return columns;
}

// Sets defaults by column name. It must run after all columns are in place, or the ones added
// later would go without.
void applyDefaults(TableDef& table)
{
    for (auto& column : table.columns) {
        if (column.name == "id") {
            column.defaultSql = uuidDefault;
            column.notNull = true;
        } else if (column.name == "created_at" || column.name == "updated_at") {
            column.defaultSql = nowDefault;
        } else if (column.name == "version" && column.type == ColumnType::integer) {
            column.defaultSql = "0";
        }
        // Comes last so that an entry for one table's column wins over the general rule above.
        if (const auto found = columnDefaults().find(table.name + '.' + column.name); found != columnDefaults().end())
            column.defaultSql = found->second;
    }
}

// Table t gives t_pkey for {"id"} and t_a_b_key for {"a", "b"}. The columns are joined in the
// order given, so reordering a declared key changes its index name, and migration() would then
// create a second index.
std::string keyName(const std::string& table, const std::vector<std::string>& columns)
{
    if (columns == std::vector<std::string> {"id"})
        return table + "_pkey";
    std::string name = table;
    for (const auto& column : columns)
        name += '_' + column;
    return name + "_key";
}

const char* sqlType(ColumnType type)
{
    switch (type) {
    case ColumnType::integer:
    case ColumnType::boolean:
        return "INTEGER";
    case ColumnType::real:
        return "REAL";
    // Text and JSON share the TEXT return below the switch; listing them instead of using a
    // default lets the compiler point out a newly added type.
    case ColumnType::text:
    case ColumnType::json:
        break;
    }
    return "TEXT";
}

// Columns whose name does not say the table they point at.
const std::map<std::string, std::string>& specialTargets()
{
    static const std::map<std::string, std::string> targets = {
        {"charge_id", "student_fee_charge"},
        {"library_material.category_id", "library_category"},
        {"library_category.parent_id", "library_category"},
        {"template_id", "report_card_template"},
        {"template_version_id", "report_card_template_version"},
        {"message.reply_to_id", "message"},
        // A reviewer named by id, without the usual suffix.
        {"lesson_note.validated_by", "person"},
    };
    return targets;
}

// Columns that are indexed so that the access rules and embeds stay fast.
const std::set<std::string>& indexedColumns()
{
    static const std::set<std::string> columns
        = {"school_id", "student_id", "person_id", "auth_user_id", "guardian_person_id", "recipient_auth_uid",
            "organization_id", "scholarship_id", "fee_structure_id", "conversation_id"};
    return columns;
}

} // namespace

// The pointer leads into `columns` and goes stale if that vector grows.
const ColumnDef* TableDef::column(const std::string& columnName) const
{
    const auto found
        = std::find_if(columns.begin(), columns.end(), [&](const ColumnDef& c) { return c.name == columnName; });
    return found == columns.end() ? nullptr : &*found;
}

const ForeignKey* TableDef::foreignKey(const std::string& columnName) const
{
    const auto found = std::find_if(
        foreignKeys.begin(), foreignKeys.end(), [&](const ForeignKey& key) { return key.column == columnName; });
    return found == foreignKeys.end() ? nullptr : &*found;
}

// Takes its argument by value because it sorts it. Both sides are sorted, so {"b", "a"} finds a
// key declared as {"a", "b"}, while a subset or a repeated name does not match.
const UniqueKey* TableDef::uniqueKeyOn(std::vector<std::string> columnNames) const
{
    std::sort(columnNames.begin(), columnNames.end());
    for (const auto& key : uniqueKeys) {
        auto sorted = key.columns;
        std::sort(sorted.begin(), sorted.end());
        if (sorted == columnNames)
            return &key;
    }
    return nullptr;
}

const Catalog& Catalog::standard()
{
    // A local static is built once even when several threads arrive together. If the lambda
    // throws, nothing is kept and the next call tries again.
    static const Catalog catalog = [] {
        Catalog built;
        for (const auto& spec : local::appSchema().tables) {
            if (spec.localOnly)
                continue;
            TableDef table;
            table.name = spec.name.toStdString();
            table.synced = true;
            // The id is placed by hand to keep it first; applyDefaults() later gives it its UUID
            // default.
            table.columns.push_back({"id", ColumnType::text, {}, true});
            for (const auto& columnSpec : spec.columns) {
                ColumnDef column;
                column.name = columnSpec.name.toStdString();
                // The device's schema has no boolean type here, so integers are split by name;
                // whatever is neither integer nor real becomes text.
                column.type = columnSpec.type == local::ColumnType::integer
                    ? (isBooleanName(column.name) ? ColumnType::boolean : ColumnType::integer)
                    : columnSpec.type == local::ColumnType::real ? ColumnType::real
                                                                 : ColumnType::text;
                table.columns.push_back(std::move(column));
            }
            built.add(std::move(table));
        }
        for (const auto& extra : extraColumnDecls()) {
            // The backend's own tables are not yet added, so extra columns can extend synced
            // tables only. An unknown table name makes at() throw std::out_of_range.
            auto& table = built.m_tables.at(built.m_byName.at(extra.table));
            for (auto& column : parseColumns(extra.columns))
                table.columns.push_back(std::move(column));
        }
        for (const auto& decl : backendTableDecls()) {
            TableDef table;
            table.name = decl.name;
            table.columns.push_back({"id", ColumnType::text, {}, true});
            for (auto& column : parseColumns(decl.columns))
                table.columns.push_back(std::move(column));
            for (const auto& key : decl.uniqueKeys) {
                std::vector<std::string> columns(key.begin(), key.end());
                table.uniqueKeys.push_back({columns, keyName(table.name, columns)});
            }
            built.add(std::move(table));
        }
        for (auto& table : built.m_tables) {
            applyDefaults(table);
            // The primary key goes in front of the declared keys; migration() depends on this
            // position when it skips the first one.
            table.uniqueKeys.insert(table.uniqueKeys.begin(), UniqueKey {{"id"}, keyName(table.name, {"id"})});
        }
        // Linking waits until every table is known, since a column may point at a table added
        // after its own.
        built.linkForeignKeys();
        return built;
    }();
    return catalog;
}

void Catalog::add(TableDef table)
{
    // The size before the push is the new table's index. Indexes stay right when the vector
    // reallocates, where pointers would not.
    m_byName.emplace(table.name, m_tables.size());
    m_tables.push_back(std::move(table));
}

// Derives links from column names. With tables `person` and no `guardian_person`, the column
// guardian_person_id loses "_id", then "guardian_", and links to `person`. A name that leads to no
// table simply gets no link.
void Catalog::linkForeignKeys()
{
    for (auto& table : m_tables) {
        for (const auto& column : table.columns) {
            const auto special = specialTargets().find(table.name + '.' + column.name);
            // The length test must come before compare(), since size() - 3 would wrap round for
            // shorter names; it also drops a bare "_id", which has no stem. A qualified special
            // entry skips the suffix test, which is how validated_by gets through.
            if (column.name == "id"
                || (special == specialTargets().end()
                    && (column.name.size() < 4 || column.name.compare(column.name.size() - 3, 3, "_id") != 0)))
                continue;
            std::string target;
            if (special != specialTargets().end())
                target = special->second;
            else if (const auto general = specialTargets().find(column.name); general != specialTargets().end())
                target = general->second;
            else {
                std::string stem = column.name.substr(0, column.name.size() - 3);
                // Tries the longest stem first and drops one leading word per round, so the most
                // specific table name wins. Running out of underscores empties the stem and ends
                // the loop.
                while (!stem.empty() && !m_byName.count(stem)) {
                    const auto underscore = stem.find('_');
                    stem = underscore == std::string::npos ? std::string() : stem.substr(underscore + 1);
                }
                target = stem;
            }
            // Special targets are checked here too, so a link cannot name a table outside the
            // catalogue.
            if (!target.empty() && m_byName.count(target))
                table.foreignKeys.push_back({column.name, target});
        }
    }
}

const TableDef* Catalog::table(const std::string& name) const
{
    const auto found = m_byName.find(name);
    return found == m_byName.end() ? nullptr : &m_tables[found->second];
}

// An empty map yields the full layout. For a table already there, only missing columns are added:
// nothing is dropped, renamed or retyped. Index statements are returned on each run and do nothing
// when an index of that name exists.
std::vector<std::string> Catalog::migration(
    const std::map<std::string, std::vector<std::string>>& existingColumns) const
{
    std::vector<std::string> statements;
    for (const auto& table : m_tables) {
        const auto existing = existingColumns.find(table.name);
        if (existing == existingColumns.end()) {
            std::string sql = "CREATE TABLE " + quoted(table.name) + " (";
            for (std::size_t i = 0; i < table.columns.size(); ++i) {
                const auto& column = table.columns[i];
                sql += (i ? ", " : "") + quoted(column.name) + ' ' + sqlType(column.type);
                if (column.name == "id")
                    sql += " PRIMARY KEY";
                if (column.notNull)
                    sql += " NOT NULL";
                if (!column.defaultSql.empty())
                    sql += " DEFAULT " + column.defaultSql;
            }
            statements.push_back(sql + ")");
        } else {
            for (const auto& column : table.columns) {
                if (std::find(existing->second.begin(), existing->second.end(), column.name) == existing->second.end())
                    statements.push_back("ALTER TABLE " + quoted(table.name) + " ADD COLUMN " + quoted(column.name)
                        + ' ' + sqlType(column.type));
            }
        }
        // Starts at 1 because key 0 is the primary key, already stated in CREATE TABLE. Indexes
        // follow the column statements since they may cover a column added just above.
        for (std::size_t k = 1; k < table.uniqueKeys.size(); ++k) {
            const auto& key = table.uniqueKeys[k];
            std::string columns;
            for (const auto& column : key.columns)
                columns += (columns.empty() ? "" : ", ") + quoted(column);
            statements.push_back("CREATE UNIQUE INDEX IF NOT EXISTS " + quoted(key.name) + " ON " + quoted(table.name)
                + " (" + columns + ")");
        }
        for (const auto& column : table.columns) {
            if (indexedColumns().count(column.name))
                statements.push_back("CREATE INDEX IF NOT EXISTS " + quoted(table.name + '_' + column.name + "_idx")
                    + " ON " + quoted(table.name) + " (" + quoted(column.name) + ")");
        }
    }
    for (const auto& spec : local::appSchema().tables) {
        // Local-only tables are not in the catalogue, so an index on one would fail for want of
        // its table. The conditional yields a copy, which the loop keeps alive.
        for (const auto& index : spec.localOnly ? std::vector<local::IndexSpec> {} : spec.indexes) {
            std::string columns;
            for (const auto& column : index.columns)
                columns += (columns.empty() ? "" : ", ") + quoted(column.name.toStdString())
                    + (column.ascending ? " ASC" : " DESC");
            statements.push_back("CREATE INDEX IF NOT EXISTS " + quoted(index.name.toStdString()) + " ON "
                + quoted(spec.name.toStdString()) + " (" + columns + ")");
        }
    }
    return statements;
}

// Doubles inner quotes, so a"b becomes "a""b" and cannot end the identifier early.
std::string quoted(const std::string& identifier)
{
    std::string out = "\"";
    for (const char c : identifier) {
        if (c == '"')
            out += '"';
        out += c;
    }
    return out + '"';
}

} // namespace quillora::backend
