#pragma once

#include "db/database.h"
#include "policy/policy.h"

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace quillora::backend {

// A sign-in phone belongs to one account: a person row with an account takes no phone that another account signs
// in with ("23505", details "phone_in_use"), so that nobody makes another account's phone sign-in ambiguous by
// typing its number into their own profile. Rows without an account (a record the school keeps) are not held to
// it; their phone is checked when the record is claimed. Nothing for other tables and columns.
std::optional<Policy::Refusal> refusedSignInPhoneWrite(Connection& connection, const TableDef& table,
    const std::vector<std::int64_t>& rowids, const std::vector<std::pair<const ColumnDef*, SqlValue>>& values,
    bool inserting);

} // namespace quillora::backend
