#pragma once

#include "policy/policy.h"

#include <optional>
#include <string>
#include <vector>

namespace quillora::backend {

// The daily register: a school's staff read it, its discipline master alone writes it (the rows name pupils and
// classes of that school only, as every row does), and each family reads its own pupil's rows. Nothing for other
// tables.
std::optional<std::vector<AccessTerm>> attendanceRules(const std::string& table);

// The terms of a register: the school's staff read it, holders of `writerRoles` in the school write it, each
// family reads its own pupil's rows.
std::vector<AccessTerm> registerTerms(std::vector<std::string> writerRoles);

} // namespace quillora::backend
