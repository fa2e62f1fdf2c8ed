#pragma once

#include "policy/policy.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quillora::backend::column_domains {

// The largest amount a fee or pay column holds, in whole units of the school's currency.
inline constexpr double kLargestAmount = 1e12;
// The scale report card averages are on.
inline constexpr double kAverageScale = 20;

// The values a column of the school's records may hold, whoever writes them and by whichever path (REST, an
// upsert, a device's upload, a procedure): amounts above 0 (0 where a column allows it) with at most two
// decimals and at most kLargestAmount; scores, weights and averages within their scale; weekdays and periods in their
// range; enumerations, calendar dates and times read strictly; reasons that are not blank by Unicode's own
// whitespace. Answers why `value` (as written, before the row is stored) is refused, as the database would say
// it ("23514" for a value outside its range, "22P02" for one that does not read as its kind), or nothing; NULL
// passes here (required columns are checked on the stored row).
std::optional<Policy::Refusal> refusedValue(const std::string& table, const std::string& column, const SqlValue& value);

// A mark that names an assessment keeps one: an update of `rowids` writing `assessment` (nullopt: not written)
// as NULL is refused ("23502") when a row holds one, before the write.
std::optional<Policy::Refusal> refusedAssessmentCleared(Connection& connection, const std::string& table,
    const std::vector<std::int64_t>& rowids, const std::optional<SqlValue>& assessment);

// The rules that tie a row to the rows it names, checked on the rows as stored, inside the writing transaction
// (a refusal undoes the write): a mark names an assessment ("23502"), its score is at most the assessment's maximum and
// its pupil sits in the assessment's class; a payment and an allocation have an amount; the allocations of a payment
// stay within it and those of a charge within what is left of it once waived; a charge waives at most its amount; a
// report card's file lies in its own school's and pupil's folder; an exemption has a reason.
std::optional<Policy::Refusal> refusedRows(
    Connection& connection, const std::string& table, const std::vector<std::int64_t>& rowids);

} // namespace quillora::backend::column_domains
