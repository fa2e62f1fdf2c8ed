#pragma once

#include "db/database.h"
#include "policy/policy.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quillora::backend {

// Scholarships, their applications and organisations' offers. An approved organisation publishes and changes its
// own scholarships and offers, and decides (awards or rejects) the applications to its scholarships; a school's
// principal, vice-principal or proprietor publishes scholarships of that school, for the whole school or one of
// its classes; a pupil applies for themselves; a school's staff recommend pupils of their school and set the
// review status of their school's applications. Nothing for other tables.
std::optional<std::vector<AccessTerm>> scholarshipRules(const std::string& table);

// Why a write of those tables is refused, checked before it (`rowids` the rows an update touches, `inserting` for
// a new row): "42501" for a writer outside the rules above or a status that its writer may not set, "23514" for a
// value outside its column's words or a closed scholarship, "23505" for a second application of one pupil to one
// scholarship. Nothing for other tables and for platform writers.
std::optional<Policy::Refusal> refusedScholarshipWrite(Connection& connection, const TableDef& table,
    const std::vector<std::int64_t>& rowids, const std::vector<std::pair<const ColumnDef*, SqlValue>>& values,
    const AccessContext& context, bool inserting);

// The notices a write of applications sends, in the writing transaction and after its checks: a new application
// tells the organisation that offers the scholarship, a new status tells the pupil. Nothing for other tables.
void noteScholarshipEvents(Connection& connection, const TableDef& table, const std::vector<std::int64_t>& rowids,
    const std::vector<std::pair<const ColumnDef*, SqlValue>>& values, bool inserting);

} // namespace quillora::backend
