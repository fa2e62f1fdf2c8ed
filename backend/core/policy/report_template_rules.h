#pragma once

#include "db/database.h"
#include "policy/policy.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quillora::backend {

// Report templates, their published versions and their assignments: every member of staff reads them (cards
// print with them); a school's principal and vice-principals create, publish, archive and assign them. A
// published version is never changed nor removed. Nothing for other tables.
std::optional<std::vector<AccessTerm>> reportTemplateRules(const std::string& table);

// A template or an assignment names a built-in template by an id beginning "builtin:", or none.
bool reportTemplateValueAccepted(const std::string& table, const std::string& column, const SqlValue& value);

// A new published version records the caller as its publisher, whatever the writer put there: the caller's
// person of the version's school, NULL when the caller has none there.
void recordPublisher(
    Connection& connection, const std::string& table, std::int64_t rowid, const AccessContext& context);

} // namespace quillora::backend
