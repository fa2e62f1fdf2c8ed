#pragma once

#include "policy/policy.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quillora::backend {

// Who writes a school's marks, assessment columns and reopen grants, and when; a delete is a write of the rows it
// removes. Checked on the written rows (inside the writing transaction, so a refusal undoes the write; before
// a delete, while the rows are there):
// - a mark of an assessment: school IT, the teacher of its offering (qualified for the subject by a
//   `teacher_subject` row and assigned the offering or nobody is), or the class master of its class; and not in
//   a sequence whose mark entry has closed for the class and subject without a live reopen grant;
// - an assessment: the same writers, and the school's principal, proprietor and vice-principal;
// - a reopen grant: the school's principal, proprietor and vice-principal.
// Every offering, class and sequence named must be of the row's own school. Platform writers are not held to it.
// Answers why the write is refused ("permission denied for table mark", "entry_closed: ..."), or nothing.
std::optional<std::string> refusedMarkingWrite(Connection& connection, const std::string& table,
    const std::vector<std::int64_t>& rowids, const AccessContext& context);

} // namespace quillora::backend
