#pragma once

#include "policy/policy.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quillora::backend {

// Who writes a school's marks, assessment columns and reopen grants, and when; a delete is a write of the rows it
// removes. Checked on the written rows, before an update as well as after it (inside the writing transaction, so a
// refusal undoes the write), and before a delete while the rows are there:
// - a mark of an assessment: the sheet's markers (school IT, the teacher of its offering, qualified for the subject
//   by a `teacher_subject` row and assigned the offering or nobody is, or the class master of its class) and the
//   school's principal, proprietor and vice-principal; and not in a sequence whose mark entry has closed for the
//   class and subject without a live reopen grant;
// - an assessment: the same writers;
// - a reopen grant: the school's principal, proprietor and vice-principal.
// Every offering, class and sequence named must be of the row's own school; a mark of no assessment counts in no
// sheet (and a mark of one never loses it, policy/column_domains.h). Platform writers are not held to it.
// Answers why the write is refused ("permission denied for table mark", "entry_closed: ..."), or nothing.
std::optional<std::string> refusedMarkingWrite(Connection& connection, const std::string& table,
    const std::vector<std::int64_t>& rowids, const AccessContext& context);

// Moving an assessment to another offering or sequence moves its marks into another sheet: only the school's
// principal, proprietor and vice-principal move one, and, when it holds marks, only while entry is open both
// where they leave and where they arrive. `written` holds the columns an update writes; checked before it.
std::optional<std::string> refusedAssessmentMove(Connection& connection, const std::vector<std::int64_t>& rowids,
    const Policy::RowValues& written, const AccessContext& context);

} // namespace quillora::backend
