#pragma once

#include "policy/policy.h"

#include <set>

namespace quillora::backend {

// The access terms of one table: derived from its columns (its school, its pupil, the caller's own ids) unless
// the table has rules of its own.
std::vector<AccessTerm> accessRulesFor(const TableDef& table);

// The values a caller who is not a platform operator may write into a column that the platform decides
// (an empty set: none at all); nullptr for every other column.
const std::set<std::string>* operatorColumnValues(const std::string& table, const std::string& column);

// Columns that the server fills on insert and nobody writes: the sign-in codes of staff and pupils.
bool serverAssignedColumn(const std::string& table, const std::string& column);

} // namespace quillora::backend
