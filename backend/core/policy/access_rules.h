#pragma once

#include "policy/policy.h"

namespace quillora::backend {

// The access terms of one table: derived from its columns (its school, its pupil, the caller's own ids) unless
// the table has rules of its own.
std::vector<AccessTerm> accessRulesFor(const TableDef& table);

} // namespace quillora::backend
