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

} // namespace quillora::backend
