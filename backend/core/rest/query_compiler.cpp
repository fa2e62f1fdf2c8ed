/*
 * Assembles SQL text in which a row of a table becomes one JSON object, built by string
 * concatenation. rowJson walks the select items and hands embeds to embedJson, which calls rowJson
 * again for the embedded table, so the recursion follows the select tree. where, orderBy and
 * embedJson look up a resource's filters, order and paging by the same dotted key path that
 * rowJson builds with childPath. The methods share one SqlParams, which collects values and hands
 * out table aliases. Values are registered in a different order from that of their placeholders in
 * the text, so the code relies on a placeholder identifying its own value.
 */
#include "rest/query_compiler.h"

#include "catalog/catalog.h"
#include "db/pattern.h"
#include "rest/pg_error.h"
#include "rest/sql_params.h"
#include "rest/values.h"

#include <QJsonArray>

#include <limits>

namespace quillora::backend {

namespace {

// The path is made of answer keys, so an aliased embed is found under its alias. The top table has
// the empty path and adds no leading dot: "" and "school" give "school", then "school" and "city"
// give "school.city". The parser cuts parameter keys into the same form.
std::string childPath(const std::string& path, const std::string& key)
{
    return path.empty() ? key : path + "." + key;
}

// A pattern filter takes the same patterns on both stores: the embedded store's own engine's, which PostgreSQL's
// engine reads alike (PostgreSQL alone would also take back-references, which it matches by backtracking).
void checkPattern(const std::string& pattern, bool ignoreCase)
{
    try {
        // The compiled pattern is thrown away; it is built for the exception that a bad pattern
        // raises, so the client gets an error before any SQL runs.
        const Pattern compiled(pattern, ignoreCase);
    } catch (const PatternError& error) {
        // 2201B is the SQLSTATE for an invalid regular expression.
        throw PgError("2201B", error.what());
    }
}

// `*` stands for `%`, which would need escaping in a URL: `ab*` becomes `ab%`. A `%` or `_`
// already in the pattern passes through and keeps its LIKE meaning.
std::string likePattern(const std::string& pattern)
{
    std::string out;
    for (const char c : pattern)
        out += c == '*' ? '%' : c;
    return out;
}

} // namespace

// The result must be non-NULL text for a NULL column too, because rowJson joins the values with
// `||` and one NULL operand would turn the whole row into NULL. `reference` can appear several
// times in the result, so it has to be an expression that may be repeated.
std::string columnJson(const ColumnDef& column, const std::string& reference)
{
    switch (column.type) {
    case ColumnType::boolean:
        // NULL is tested first: `NULL <> 0` is not true, so without that test a missing value
        // would fall through to 'false'.
        return "CASE WHEN " + reference + " IS NULL THEN 'null' WHEN " + reference
            + " <> 0 THEN 'true' ELSE 'false' END";
    case ColumnType::json:
        // Text that is valid JSON is inserted as it stands and becomes part of the document. Other
        // text is quoted into a JSON string so that it cannot break the surrounding object. For
        // NULL, json_valid is not true, and json_quote then gives the text null.
        return "CASE WHEN json_valid(" + reference + ") THEN " + reference + " ELSE json_quote(" + reference + ") END";
    case ColumnType::text:
    case ColumnType::integer:
    case ColumnType::real:
        break;
    }
    return "json_quote(" + reference + ")";
}

// The five arguments are kept as references, so they must outlive the compiler. Since m_params is
// a reference, const methods such as valueJson can still register parameters through it.
QueryCompiler::QueryCompiler(const Catalog& catalog, const Policy& policy, const AccessContext& context,
    const RestQuery& query, SqlParams& params)
    : m_catalog(catalog)
    , m_policy(policy)
    , m_context(context)
    , m_query(query)
    , m_params(params)
{
}

// Callers put the name from the returned definition into SQL rather than the client's text. The
// throw is what makes the reference valid to return.
const ColumnDef& QueryCompiler::columnOf(const TableDef& table, const std::string& name) const
{
    const ColumnDef* column = table.column(name);
    if (!column)
        throw pg::unknownColumn(table.name, name);
    return *column;
}

// A cast works in two halves: `converted` is the SQL expression, and `shown` is a copy of the
// column whose type picks the JSON form in columnJson. With `age::text`, a stored 7 is cast to
// TEXT and comes out as "7" instead of 7.
std::string QueryCompiler::valueJson(const TableDef& table, const std::string& alias, const SelectItem& item) const
{
    const ColumnDef& column = columnOf(table, item.name);
    const std::string reference = m_policy.readableColumn(table, alias, column.name, m_context, m_params);
    if (item.cast.empty())
        return columnJson(column, reference);
    const std::string& cast = item.cast;
    ColumnDef shown = column;
    std::string converted = reference;
    if (cast == "text" || cast == "varchar") {
        shown.type = ColumnType::text;
        converted = "CAST(" + reference + " AS TEXT)";
    } else if (cast == "int" || cast == "integer" || cast == "int4" || cast == "int8" || cast == "bigint"
        || cast == "smallint") {
        shown.type = ColumnType::integer;
        converted = "CAST(" + reference + " AS BIGINT)";
    } else if (cast == "numeric" || cast == "real" || cast == "float" || cast == "float4" || cast == "float8"
        || cast == "double") {
        shown.type = ColumnType::real;
        converted = "CAST(" + reference + " AS DOUBLE PRECISION)";
    } else if (cast == "bool" || cast == "boolean") {
        // Casts to boolean and JSON leave the SQL value alone and change how it is written: an
        // integer 1 cast to bool comes out as true.
        shown.type = ColumnType::boolean;
    } else if (cast == "json" || cast == "jsonb") {
        shown.type = ColumnType::json;
    } else {
        // 42704 is the SQLSTATE for an undefined object. The cast is client text, so it is
        // compared with fixed names above and does not reach the SQL itself.
        throw PgError("42704", "type \"" + cast + "\" does not exist");
    }
    return columnJson(shown, converted);
}

std::string QueryCompiler::rowJson(
    const TableDef& table, const std::string& alias, const std::vector<SelectItem>& items, const std::string& path)
{
    // Value expressions are collected first and joined below. Building one can recurse into
    // embeds, which register their own parameters and aliases before the keys of this row are
    // added.
    std::vector<std::pair<std::string, std::string>> parts; // key, value expression
    const auto addColumns = [&](const SelectItem& item) {
        if (item.kind == SelectItem::Kind::star) {
            for (const auto& column : table.columns)
                parts.emplace_back(column.name,
                    columnJson(column, m_policy.readableColumn(table, alias, column.name, m_context, m_params)));
        } else if (item.kind == SelectItem::Kind::column) {
            parts.emplace_back(item.key(), valueJson(table, alias, item));
        } else {
            parts.emplace_back(item.key(), embedJson(table, alias, item, childPath(path, item.key())));
        }
    };
    if (items.empty())
        addColumns(SelectItem {SelectItem::Kind::star});
    for (const auto& item : items)
        addColumns(item);
    // Reached when `*` is expanded on a table without columns; the loop below would otherwise
    // leave a lone closing brace.
    if (parts.empty())
        return "'{}'";
    std::string sql;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        // The opening brace or the comma belongs to the key's text. For `id,name` the bound texts
        // are `{"id":` and `,"name":`, each followed by its value, and the closing brace comes
        // last. Binding the key keeps a quoted alias with odd characters out of the SQL.
        const std::string key = (i ? "," : "{") + jsonString(parts[i].first) + ":";
        sql += (i ? " || " : "") + m_params.add(key) + " || " + parts[i].second;
    }
    return sql + " || '}'";
}

// Finds how the embed joins to its parent. A name that is a foreign-key column of the parent is
// tried first and gives a single object. Otherwise the name must be a table, and keys in both
// directions are gathered, narrowed by the hint if there is one. Exactly one candidate must
// remain.
QueryCompiler::Relation QueryCompiler::resolve(const TableDef& parent, const SelectItem& item) const
{
    if (const ForeignKey* key = parent.foreignKey(item.name)) {
        if (const TableDef* target = m_catalog.table(key->target))
            return {target, key->column, "id", true};
    }
    const TableDef* target = m_catalog.table(item.name);
    std::vector<Relation> candidates;
    if (target) {
        // The parent holds the key, so a parent row has at most one match and the embed is an
        // object.
        for (const auto& key : parent.foreignKeys) {
            if (key.target == target->name && (item.hint.empty() || item.hint == key.column))
                candidates.push_back({target, key.column, "id", true});
        }
        // The target holds the key, so many of its rows can point at one parent and the embed is
        // an array.
        for (const auto& key : target->foreignKeys) {
            if (key.target == parent.name && (item.hint.empty() || item.hint == key.column))
                candidates.push_back({target, "id", key.column, false});
        }
    }
    if (candidates.empty())
        throw PgError("PGRST200",
            "Could not find a relationship between '" + parent.name + "' and '" + item.name + "' in the schema cache",
            "Searched for a foreign key relationship between '" + parent.name + "' and '" + item.name
                + "' in the schema 'public', but no matches were found.");
    // Picking one of several keys silently could join the wrong rows, so the request is refused
    // and the hint names a column that can follow `!`. With two keys to the same table,
    // `table!column` leaves the one on that column.
    if (candidates.size() > 1)
        throw PgError("PGRST201",
            "Could not embed because more than one relationship was found for '" + parent.name + "' and '" + item.name
                + "'",
            std::nullopt,
            "Try changing '" + item.name + "' to one of the foreign key columns, e.g. '" + item.name + "!"
                + (candidates[0].toOne ? candidates[0].parentColumn : candidates[0].targetColumn) + "'");
    return candidates.front();
}

// Shared by embedJson and by the EXISTS test in where, so an `!inner` test applies the same join,
// policy and filters as the embed that is shown. Passing the children to where makes nested
// `!inner` embeds count as well. Order and paging are not part of it, so they have no effect on
// the EXISTS test.
std::string QueryCompiler::embedSource(const std::string& alias, const SelectItem& item, const std::string& path,
    const Relation& relation, const std::string& inner)
{
    return " FROM " + quoted(relation.target->name) + " AS " + inner + " WHERE " + inner + "."
        + quoted(relation.targetColumn) + " = " + alias + "." + quoted(relation.parentColumn) + " AND "
        + m_policy.predicate(*relation.target, inner, readAccess, m_context, m_params) + " AND "
        + where(*relation.target, inner, item.children, path);
}

std::string QueryCompiler::embedJson(
    const TableDef& parent, const std::string& alias, const SelectItem& item, const std::string& path)
{
    const Relation relation = resolve(parent, item);
    // A fresh alias for this use of the table keeps inner and outer references apart, even when a
    // table is embedded in itself or twice in one request.
    const std::string inner = m_params.nextAlias();
    const std::string row = rowJson(*relation.target, inner, item.children, path);
    const std::string source = embedSource(alias, item, path, relation, inner);
    // A subquery without a row yields NULL, which would wipe out the parent's whole JSON text;
    // coalesce turns it into a JSON null. The resource's order and paging are not consulted for a
    // single object.
    if (relation.toOne)
        return "coalesce((SELECT " + row + source + " LIMIT 1), 'null')";
    std::string paging = orderBy(*relation.target, inner, path);
    const auto resource = m_query.resources.find(path);
    if (resource != m_query.resources.end() && (resource->second.limit || resource->second.offset)) {
        // SQL in SQLite has no OFFSET without LIMIT, so a missing limit becomes the largest 64-bit
        // value: `offset=20` alone skips 20 rows and leaves the rest. The subquery depends on the
        // parent row, so paging counts afresh for each parent.
        paging += " LIMIT "
            + m_params.add(std::int64_t(resource->second.limit.value_or(std::numeric_limits<std::int64_t>::max())))
            + " OFFSET " + m_params.add(std::int64_t(resource->second.offset.value_or(0)));
    }
    // Order and paging sit in the inner SELECT so that they act on rows before group_concat merges
    // them into one. group_concat over no rows is NULL, and coalesce makes that an empty array.
    return "(SELECT '[' || coalesce(group_concat(j, ','), '') || ']' FROM (SELECT " + row + " AS j" + source + paging
        + ") AS " + m_params.nextAlias() + ")";
}

// The result is either TRUE or a parenthesised conjunction, so callers can append it after AND
// without checking whether there are filters.
std::string QueryCompiler::where(
    const TableDef& table, const std::string& alias, const std::vector<SelectItem>& items, const std::string& path)
{
    std::vector<std::string> parts;
    if (const auto resource = m_query.resources.find(path); resource != m_query.resources.end()) {
        for (const auto& filter : resource->second.filters)
            parts.push_back(condition(table, alias, filter));
    }
    // An embed without `!inner` adds nothing here: its filters shrink the embedded rows but leave
    // the parents in place.
    for (const auto& item : items) {
        if (item.kind != SelectItem::Kind::embed || !item.inner)
            continue;
        const Relation relation = resolve(table, item);
        const std::string inner = m_params.nextAlias();
        parts.push_back(
            "EXISTS (SELECT 1" + embedSource(alias, item, childPath(path, item.key()), relation, inner) + ")");
    }
    if (parts.empty())
        return sqlTrue;
    std::string sql;
    for (const auto& part : parts)
        sql += (sql.empty() ? "" : " AND ") + part;
    return "(" + sql + ")";
}

std::string QueryCompiler::orderBy(const TableDef& table, const std::string& alias, const std::string& path)
{
    const auto resource = m_query.resources.find(path);
    if (resource == m_query.resources.end() || resource->second.order.empty())
        return {};
    std::string sql;
    for (const auto& term : resource->second.order) {
        const ColumnDef& column = columnOf(table, term.column);
        // Without an explicit choice NULLs come first when descending and last when ascending, as
        // in PostgreSQL. Spelling it out in the SQL matters because SQLite's own default is the
        // opposite.
        const bool nullsFirst = term.nullsFirst.value_or(term.descending);
        sql += (sql.empty() ? " ORDER BY " : ", ")
            + m_policy.readableColumn(table, alias, column.name, m_context, m_params)
            + (term.descending ? " DESC" : " ASC") + (nullsFirst ? " NULLS FIRST" : " NULLS LAST");
    }
    return sql;
}

// A range operator on a plain column: the column's value is the range of that one value. sr: every element of the
// range is below it; sl: every one above it; nxr: it does not reach past the range's upper end; nxl: nor below its
// lower end; adj: it touches an end the range leaves out.
std::string QueryCompiler::rangeCondition(const ColumnDef& column, const std::string& reference, const Condition& c)
{
    const ValueRange& range = c.range;
    // No value lies before, after or next to an empty range, so the five operators share this
    // answer.
    if (range.empty)
        return sqlFalse;
    // Dereferences the bound, so it may be called only once the caller has tested that the bound
    // is there.
    const auto bound = [&](const std::optional<std::string>& text) { return m_params.add(filterValue(column, *text)); };
    const std::string present = reference + " IS NOT NULL";
    // For `[1,5)` the test is `>= 5`, since 5 itself lies outside the range; for `[1,5]` it is `>
    // 5`. Without an upper bound nothing can lie beyond the range.
    if (c.op == "sr")
        return range.upper ? reference + (range.upperInclusive ? " > " : " >= ") + bound(range.upper) : sqlFalse;
    if (c.op == "sl")
        return range.lower ? reference + (range.lowerInclusive ? " < " : " <= ") + bound(range.lower) : sqlFalse;
    // The reverse of sr: `< 5` for `[1,5)` and `<= 5` for `[1,5]`. An unbounded end cannot be
    // passed, so any value that is present qualifies.
    if (c.op == "nxr")
        return range.upper ? reference + (range.upperInclusive ? " <= " : " < ") + bound(range.upper) : present;
    if (c.op == "nxl")
        return range.lower ? reference + (range.lowerInclusive ? " >= " : " > ") + bound(range.lower) : present;
    // An end counts here only if it exists and is excluded: `[1,5)` gives `= 5`, `(1,5)` gives `=
    // 5 OR = 1`, and `[1,5]` gives false.
    std::string touches;
    if (range.upper && !range.upperInclusive)
        touches = reference + " = " + bound(range.upper);
    if (range.lower && !range.lowerInclusive)
        touches += (touches.empty() ? "" : " OR ") + reference + " = " + bound(range.lower);
    return touches.empty() ? sqlFalse : "(" + touches + ")";
}

// Groups recurse and parenthesise themselves, so AND and OR can be mixed at different depths
// without precedence trouble. A leaf turns into one comparison on the expression that the policy
// returns for the column.
std::string QueryCompiler::condition(const TableDef& table, const std::string& alias, const FilterNode& node)
{
    std::string sql;
    if (node.kind != FilterNode::Kind::condition) {
        const bool any = node.kind == FilterNode::Kind::any;
        for (const auto& child : node.children)
            sql += (sql.empty() ? "" : any ? " OR " : " AND ") + condition(table, alias, child);
        // An empty group takes the neutral value of its operator: an OR of nothing is false, an
        // AND of nothing is true.
        if (sql.empty())
            sql = any ? sqlFalse : sqlTrue;
        sql = "(" + sql + ")";
        return node.negated ? "NOT " + sql : sql;
    }
    const Condition& c = node.condition;
    const ColumnDef& column = columnOf(table, c.column);
    const std::string reference = m_policy.readableColumn(table, alias, column.name, m_context, m_params);
    // A lambda, so that the value is converted and registered just in the branches that use it;
    // list and range operators leave c.value empty.
    const auto value = [&] { return m_params.add(filterValue(column, c.value)); };
    // The list travels as one bound JSON array, unpacked in SQL with json_each: `in.(1,2,3)` on an
    // integer column binds `[1,2,3]`. The SQL text therefore keeps its shape whatever the length
    // of the list.
    const auto jsonList = [&] {
        QJsonArray array;
        for (const auto& item : c.list) {
            const SqlValue typed = filterValue(column, item);
            if (const auto* integer = std::get_if<std::int64_t>(&typed))
                array.append(double(*integer));
            else if (const auto* real = std::get_if<double>(&typed))
                array.append(*real);
            else
                array.append(QString::fromStdString(std::get<std::string>(typed)));
        }
        return m_params.add(compactJson(array));
    };
    // json_each raises an error on malformed JSON, so a value that is NULL or not JSON is read as
    // an empty array.
    const std::string elements
        = "json_each(CASE WHEN json_valid(" + reference + ") THEN " + reference + " ELSE '[]' END)";
    // The names must agree with the operator sets in the parser. An operator without a branch of
    // its own ends up in the final text search branch, so a new one has to be added in both
    // places.
    const std::string& op = c.op;
    if (op == "eq")
        sql = reference + " = " + value();
    else if (op == "neq")
        sql = reference + " <> " + value();
    else if (op == "gt")
        sql = reference + " > " + value();
    else if (op == "gte")
        sql = reference + " >= " + value();
    else if (op == "lt")
        sql = reference + " < " + value();
    else if (op == "lte")
        sql = reference + " <= " + value();
    else if (op == "like")
        sql = "CAST(" + reference + " AS TEXT) LIKE " + m_params.add(likePattern(c.value)) + " ESCAPE '\\'";
    else if (op == "ilike")
        sql = "lower(CAST(" + reference + " AS TEXT)) LIKE lower(" + m_params.add(likePattern(c.value))
            + ") ESCAPE '\\'";
    else if (op == "match" || op == "imatch") {
        // Runs before the pattern is bound, with the same case setting that regexp_match receives
        // below.
        checkPattern(c.value, op == "imatch");
        sql = "regexp_match(CAST(" + reference + " AS TEXT), " + m_params.add(c.value) + ", "
            + (op == "imatch" ? "1" : "0") + ")";
    } else if (op == "is") {
        // For true and false, `IS TRUE` turns the NULL of a comparison with a NULL column into
        // false. Negation then behaves as expected: `not.is.true` also finds rows where the column
        // is NULL.
        if (c.value == "null" || c.value == "unknown")
            sql = reference + " IS NULL";
        else if (c.value == "not_null")
            sql = reference + " IS NOT NULL";
        else if (c.value == "true")
            sql = "(" + reference + " = 1) IS TRUE";
        else if (c.value == "false")
            sql = "(" + reference + " = 0) IS TRUE";
        else
            throw pg::parseError(
                "filter", c.column + "=is." + c.value, "expecting null, not_null, true, false or unknown");
    } else if (op == "isdistinct")
        sql = reference + " IS DISTINCT FROM " + value();
    else if (op == "in")
        sql = c.list.empty()
            ? sqlFalse
            : reference + " IN (SELECT " + typedAs(column, "value") + " FROM json_each(" + jsonList() + "))";
    else if (op == "cs")
        sql = "NOT EXISTS (SELECT 1 FROM json_each(" + jsonList()
            + ") AS wanted WHERE wanted.value NOT IN (SELECT value FROM " + elements + "))";
    else if (op == "cd")
        sql = "NOT EXISTS (SELECT 1 FROM " + elements + " AS held WHERE held.value NOT IN (SELECT value FROM json_each("
            + jsonList() + ")))";
    else if (op == "ov")
        sql = "EXISTS (SELECT 1 FROM " + elements + " AS held WHERE held.value IN (SELECT value FROM json_each("
            + jsonList() + ")))";
    else if (op == "sr" || op == "nxr" || op == "sl" || op == "nxl" || op == "adj")
        sql = rangeCondition(column, reference, c);
    else {
        // Text search, word by word (db/text_search.h).
        sql = "coalesce(text_search(CAST(" + reference + " AS TEXT), " + m_params.add(c.value) + ", " + m_params.add(op)
            + "), FALSE)";
    }
    // The parentheses make NOT cover the whole expression. A comparison that yields NULL stays
    // NULL under NOT, so `not.eq.5` does not find rows where the column is NULL.
    return c.negated ? "NOT (" + sql + ")" : sql;
}

} // namespace quillora::backend
