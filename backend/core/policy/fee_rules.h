#pragma once

#include "policy/policy.h"

#include <optional>
#include <string>
#include <vector>

namespace quillora::backend {

// The fee tables: a school's fee rows reach only its finance roles (principal, vice-principal, accountant,
// proprietor); each family's own charges, payments, allocations and exemptions reach its parents and pupil, who
// never write them. The principal, the accountant and the proprietor set fees up, charge and record payments; only
// the principal and the accountant lift or restore a hold. A fee's target classes follow its fee. Nothing for other
// tables.
std::optional<std::vector<AccessTerm>> feeRules(const std::string& table);

// A charge's id is made from its fee and pupil, so a charge sent again (by a second device, or a retried upload)
// names a row that may exist: it is inserted only when absent and never overwrites a waiver or a re-dated due
// date made meanwhile.
bool insertedOnlyIfAbsent(const std::string& table);

} // namespace quillora::backend
