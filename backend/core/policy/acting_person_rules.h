#pragma once

#include "db/database.h"
#include "policy/policy.h"

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace quillora::backend {

// Rows that record who acted name the caller: a payment's `recorded_by`, an exemption's `granted_by` (and its
// `revoked_by` when it is revoked), a reopening's `reopened_by`, a payment audit entry's `actor_person_id`, and a
// report card's `vp_signed_by` or `principal_signed_by` with its time when the card is put at that signing step.
// Missing or null, the column is filled with the caller's person of the row's school (the time with now); a caller
// without a person there is refused, as a database error would say it ("42501"). Nothing for other tables and for
// platform writers.
std::optional<Policy::Refusal> fillActingPerson(Connection& connection, const TableDef& table,
    const std::vector<std::int64_t>& rowids, std::vector<std::pair<const ColumnDef*, SqlValue>>& values,
    const AccessContext& context, bool inserting);

} // namespace quillora::backend
