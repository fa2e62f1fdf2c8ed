#pragma once

#include "db/database.h"
#include "policy/policy.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quillora::backend {

// Learning materials: a school's rows are read by its members; its publishers and pupils add them (a pupil's
// wait for review), its reviewers publish or reject what waits, its removers take rows out. A published general
// row is read by every signed-in user, added by whoever publishes in some school, and removed by the person who
// added it. Nothing for other tables.
std::optional<std::vector<AccessTerm>> libraryRules(const std::string& table);

// What the terms cannot say: a pupil's row waits for review, a general row is published by a publisher, a review
// only moves a waiting row and sets only what a review sets, and who is named as uploader or reviewer is the
// caller. Nothing for other tables and for platform writers.
std::optional<Policy::Refusal> refusedLibraryWrite(Connection& connection, const std::string& table,
    const std::vector<std::int64_t>& rowids, const std::vector<std::pair<const ColumnDef*, SqlValue>>& values,
    const AccessContext& context, bool inserting);

// Objects of the bucket "library": "school/<school>/..." read by the school's members and added by its publishers
// and pupils; "general/..." read by every signed-in user and added by whoever publishes in some school. Nobody
// replaces or removes one.
bool libraryObjectAllowed(
    Connection& connection, const AccessContext& context, const std::string& path, unsigned access);

} // namespace quillora::backend
