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

// Why a write of fee records is refused, as a database error would say it, or nothing. An allocation pays a
// charge of the paying pupil ("23514"; amounts, reasons and dates are their columns' domains,
// policy/column_domains.h). Who acted is the caller: a payment's `recorded_by`, an exemption's `granted_by` and
// `revoked_by` name one of the caller's persons or nobody, and an audit entry of a payment names a payment of its
// own school ("42501"). Nothing for other tables and for platform writers.
std::optional<Policy::Refusal> refusedFeeWrite(Connection& connection, const TableDef& table,
    const std::vector<std::pair<const ColumnDef*, SqlValue>>& values, const AccessContext& context, bool inserting);

// A new audit entry is the caller's: its `actor_auth_uid` becomes the caller's account.
void stampAuditActor(
    Connection& connection, const std::string& table, std::int64_t rowid, const AccessContext& context);

} // namespace quillora::backend
