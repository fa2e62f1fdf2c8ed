#pragma once

#include "policy/policy.h"

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace quillora::backend {

// The checks every write of table rows passes besides the row rules (Policy::predicate), whichever way it comes
// (REST, a device's upload): each answers why the write is refused, as a database error would say it, or nothing.
// `values` are the columns written with their values; `rowids` the rows an update touches.
namespace write_checks {

using ColumnValues = std::vector<std::pair<const ColumnDef*, SqlValue>>;

// Columns that hold the platform's decisions, and the codes the server assigns, are refused to everybody else,
// as a missing table privilege; values no row may hold break a check constraint, and values outside their
// column's domain are refused as policy/column_domains.h says.
std::optional<Policy::Refusal> refusedColumns(const Policy& policy, const TableDef& table, const ColumnValues& values,
    const AccessContext& context, bool inserting);

// The rows as stored after a write, inside its transaction, hold to the rules that tie them to the rows they name
// (policy/column_domains.h); the values written were checked against their columns' domains by refusedColumns.
std::optional<Policy::Refusal> refusedStoredRows(
    Connection& connection, const TableDef& table, const std::vector<std::int64_t>& rowids);

// An update that takes a mark out of its assessment, or moves an assessment to another offering or sequence
// (policy/marking_rules.h), checked before it.
std::optional<Policy::Refusal> refusedMove(Connection& connection, const TableDef& table,
    const std::vector<std::int64_t>& rowids, const ColumnValues& values, const AccessContext& context);

// Salaries are written only where the caller sees pay: a new row's salary in its school, any change of a salary (a
// NULL included) in the school of every row it touches and of the school the row moves to.
std::optional<Policy::Refusal> refusedPay(const Policy& policy, Connection& connection, const TableDef& table,
    const std::vector<std::int64_t>& rowids, const ColumnValues& values, const AccessContext& context, bool inserting);

// A staff payment, a report card and a disciplinary case move along their workflows' steps only, each from its own
// starting status.
std::optional<Policy::Refusal> refusedWorkflowStep(const Policy& policy, Connection& connection, const TableDef& table,
    const std::vector<std::int64_t>& rowids, const ColumnValues& values, const AccessContext& context, bool inserting);

// Marks, assessment columns and reopen grants are written and deleted by their school's markers and leaders only,
// and marks only while entry is open; lesson register rows by their lesson's teacher or class master only
// (checked on the written rows before and after an update, and before a delete); promotion decisions one per pupil and
// year, of a known outcome.
std::optional<Policy::Refusal> refusedMarking(Connection& connection, const TableDef& table,
    const std::vector<std::int64_t>& rowids, const AccessContext& context);

// A few columns are changed only by the school's leaders (a principal or proprietor), such as the language the
// school issues its documents in; writing the value a row already holds changes nothing and passes.
std::optional<Policy::Refusal> refusedLeaderColumns(const Policy& policy, Connection& connection, const TableDef& table,
    const std::vector<std::int64_t>& rowids, const ColumnValues& values, const AccessContext& context);

// A value's text as the rules compare it; nothing for NULL.
std::optional<std::string> valueText(const SqlValue& value);

} // namespace write_checks

} // namespace quillora::backend
