#pragma once

#include "db/database.h"
#include "policy/policy.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quillora::backend {

// The report card workflow as the server holds every writer to it: a card is issued by its pupil's class master
// or the school's leaders (principal, proprietor), signed as vice-principal by a vice-principal, signed as
// principal and released by a leader; its status moves only forward ("issued", "vp_signed", "signed",
// "released"), from the status it holds. Refusals as a database error would give them: "42501" for a step the
// caller may not take, "23514" with "report_card_status:<status>" for a step backwards. Nothing for other tables
// and for platform writers.
std::optional<Policy::Refusal> refusedReportCardWrite(Connection& connection, const TableDef& table,
    const std::vector<std::int64_t>& rowids, const std::vector<std::pair<const ColumnDef*, SqlValue>>& values,
    const AccessContext& context, bool inserting);

// Objects of the "report-cards" bucket, "<school>/<pupil>/<term>-term.pdf": written by the school's leaders, read
// by its staff, and by the pupil and the pupil's parents once the card recorded at that path is released and
// unpaid fees do not hold the pupil's results back.
bool reportCardObjectAllowed(
    Connection& connection, const AccessContext& context, const std::string& path, unsigned access);

} // namespace quillora::backend
