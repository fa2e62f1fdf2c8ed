#pragma once

#include "rest/pg_error.h"

#include <optional>
#include <string>

namespace quillora::backend {

class Connection;
struct TableDef;

// The error for a written row whose reference in `column` the rules refused: a foreign-key violation (409 23503)
// when the referenced row does not exist, and a breach of the row-level rules (42501) when it exists but is not
// the writer's to name (another school's row, school or person).
PgError referenceRefusal(
    Connection& connection, const TableDef& table, const std::string& column, const std::optional<std::string>& value);

} // namespace quillora::backend
