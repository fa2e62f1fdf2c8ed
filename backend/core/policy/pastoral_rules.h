#pragma once

#include "db/database.h"
#include "policy/policy.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quillora::backend {

// A school's pastoral records. Disciplinary cases are read by its staff and by the pupil's family; they are
// reported by the reporting roles (discipline master, teacher, class master, head of department, IT officer),
// sanctioned by its leadership (principal, vice-principal, proprietor) and dismissed by either, and never deleted.
// Wellbeing notes are confidential: only the school's guidance counsellors read and write them, and nobody
// changes or deletes one. Nothing for other tables.
std::optional<std::vector<AccessTerm>> pastoralRules(const std::string& table);

// The case workflow as the server holds every writer to it: a new case is "reported" with no sanction and names
// its reporter as the caller (or nobody); an open case moves once, to "dismissed" (nothing else changes) or, by
// leadership and only when it is major or severe, to "sanctioned" with a sanction text naming the caller (or
// nobody) as who sanctioned it. A dismissed or sanctioned case is final. A note names the caller as its writer
// (or nobody). Writing what a row already holds passes (an upload sent again). Refusals as a database error would
// give them: "42501" for a step the caller may not take, "23514" with "disciplinary_status:<status>" for a case
// that is no longer open and as a broken check for a value outside its codes. Nothing for other tables and for
// platform writers.
std::optional<Policy::Refusal> refusedPastoralWrite(Connection& connection, const TableDef& table,
    const std::vector<std::int64_t>& rowids, const std::vector<std::pair<const ColumnDef*, SqlValue>>& values,
    const AccessContext& context, bool inserting);

} // namespace quillora::backend
