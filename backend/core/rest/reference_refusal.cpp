/*
 * Picks the error for a written row whose reference was refused by looking the referenced row up:
 * found, or nothing to look up, gives the row-level error, absent gives 23503.
 */
#include "rest/reference_refusal.h"

#include "catalog/catalog.h"
#include "db/database.h"

#include <algorithm>

namespace quillora::backend {

PgError referenceRefusal(
    Connection& connection, const TableDef& table, const std::string& column, const std::optional<std::string>& value)
{
    const auto key = std::find_if(table.foreignKeys.begin(), table.foreignKeys.end(),
        [&column](const ForeignKey& candidate) { return candidate.column == column; });
    // A null value or a column without a foreign key names no row, so no lookup is made.
    if (key == table.foreignKeys.end() || !value)
        return pg::rowSecurity(table.name);
    if (connection.scalar("SELECT 1 FROM " + quoted(key->target) + " WHERE id = ?1", {SqlValue(*value)}))
        return pg::rowSecurity(table.name);
    return PgError("23503",
        "insert or update on table \"" + table.name + "\" violates foreign key constraint \"" + table.name + "_"
            + column + "_fkey\"",
        "Key (" + column + ")=(" + *value + ") is not present in table \"" + key->target + "\".");
}

} // namespace quillora::backend
