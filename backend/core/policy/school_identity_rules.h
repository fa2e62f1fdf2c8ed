#pragma once

#include "db/database.h"
#include "policy/policy.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quillora::backend {

// What names a school and what lies in its folder:
// - a school's `school_code` and `short_name` (sign-in codes and mail addresses are made from them) are unique
//   across schools, compared without case or surrounding blanks ("23505"), and, once set, changed only by the
//   platform's operators ("42501"); a school chooses its short name while it has none;
// - a school paper's `storage_path` lies inside its own school's folder, "<school_id>/…", with no "." or ".."
//   segment ("23514"), and a signature profile's pictures (`signature_path`, `stamp_path`) inside its signer's
//   folder, "<school_id>/<person_id>/…" ("23514").
// Writing the value a row already holds passes. Nothing for other tables and columns.
std::optional<Policy::Refusal> refusedSchoolIdentityWrite(Connection& connection, const TableDef& table,
    const std::vector<std::int64_t>& rowids, const std::vector<std::pair<const ColumnDef*, SqlValue>>& values,
    const AccessContext& context, bool inserting);

} // namespace quillora::backend
