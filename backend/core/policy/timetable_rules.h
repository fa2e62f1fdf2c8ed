#pragma once

#include "policy/policy.h"

#include <optional>
#include <string>
#include <vector>

namespace quillora::backend {

// The lessons of a school's timetable and the days its teachers may be timetabled: staff read them (members read
// the lessons too), the school's set-up managers alone (principal, proprietor, vice-principal, IT officer) write
// them. Nothing for other tables.
std::optional<std::vector<AccessTerm>> timetableRules(const std::string& table);

} // namespace quillora::backend
