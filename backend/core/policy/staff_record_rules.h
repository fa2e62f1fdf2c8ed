#pragma once

#include "policy/policy.h"

#include <optional>
#include <string>
#include <vector>

namespace quillora::backend {

// A school's staff records, the `staff_employment` rows and the `person` rows of its staff: every member of staff
// reads them (salaries only where pay is seen), and only those who administer staff write a colleague's: the
// principal, the proprietor, a vice-principal, the accountant and the IT manager, as the staff pages offer it;
// of them a vice-principal removes no employment. Everyone keeps their own person row; nobody else's is written
// through a guardian's link. Nothing for other tables.
std::optional<std::vector<AccessTerm>> staffRecordRules(const std::string& table);

} // namespace quillora::backend
