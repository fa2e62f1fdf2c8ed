#pragma once

#include "policy/policy.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quillora::backend {

// The lesson register: a school's staff read it, each family reads its own pupil's rows, and a row is written
// (and deleted) only by a teaching or leading member of its school (teacher, class master, head of department,
// vice-principal, principal) who is the class master of the row's class or the teacher of its lesson (the
// class's offering of the row's subject assigned to them; an offering assigned to nobody is the class master's).
// Nothing for other tables.
std::optional<std::vector<AccessTerm>> lessonRegisterRules(const std::string& table);

// Checked on the written rows (inside the writing transaction, so a refusal undoes the write; before a delete,
// while the rows are there): why the write of lesson register rows is refused, or nothing. Platform writers are
// not held to it.
std::optional<std::string> refusedLessonRegisterWrite(Connection& connection, const std::string& table,
    const std::vector<std::int64_t>& rowids, const AccessContext& context);

} // namespace quillora::backend
