#pragma once

#include "catalog/catalog.h"
#include "policy/policy.h"
#include "rest/query.h"
#include "rest/sql_params.h"

#include <string>
#include <vector>

namespace quillora::backend {

// Turns a parsed request into SQL over the catalogue: every table and column is looked up (unknown ones are
// errors), every value is a bound parameter, and every table read, embedded ones included, is limited by the
// access policy. Rows come out of SQLite as JSON text, keys in the order the request names them.
class QueryCompiler {
public:
    QueryCompiler(const Catalog& catalog, const Policy& policy, const AccessContext& context, const RestQuery& query,
        SqlParams& params);

    // The JSON object of a row of `table` named `alias`, as `items` select it (all columns when empty).
    std::string rowJson(const TableDef& table, const std::string& alias, const std::vector<SelectItem>& items,
        const std::string& path = {});
    // Filters of the resource `path` (ANDed) and the existence tests of its !inner embeds; TRUE when none.
    std::string where(const TableDef& table, const std::string& alias, const std::vector<SelectItem>& items,
        const std::string& path = {});
    // " ORDER BY ..." of the resource, or empty.
    std::string orderBy(const TableDef& table, const std::string& alias, const std::string& path = {});
    std::string condition(const TableDef& table, const std::string& alias, const FilterNode& node);

private:
    struct Relation {
        const TableDef* target = nullptr;
        std::string parentColumn; // many-to-one: the parent's foreign key; one-to-many: "id"
        std::string targetColumn; // many-to-one: "id"; one-to-many: the target's foreign key
        bool toOne = true;
    };

    Relation resolve(const TableDef& parent, const SelectItem& item) const;
    std::string embedJson(
        const TableDef& parent, const std::string& alias, const SelectItem& item, const std::string& path);
    std::string embedSource(const std::string& alias, const SelectItem& item, const std::string& path,
        const Relation& relation, const std::string& inner);
    std::string valueJson(const TableDef& table, const std::string& alias, const SelectItem& item) const;
    const ColumnDef& columnOf(const TableDef& table, const std::string& name) const;
    std::string rangeCondition(const ColumnDef& column, const std::string& reference, const Condition& condition);

    const Catalog& m_catalog;
    const Policy& m_policy;
    const AccessContext& m_context;
    const RestQuery& m_query;
    SqlParams& m_params;
};

// The JSON value of a stored column: booleans as true/false, JSON columns as JSON, the rest quoted by SQLite.
std::string columnJson(const ColumnDef& column, const std::string& reference);

} // namespace quillora::backend
