#pragma once

#include "db/database.h"
#include "policy/policy.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quillora::backend {

// Promotion decisions: a school's staff and the pupil's family read them; only the school's principal and
// proprietor record and change them (quillora_domain/promotion/promotion.h); nobody deletes one. Moving an
// approved pupil's class is a write of the pupil's record and follows its rules. Nothing for other tables.
std::optional<std::vector<AccessTerm>> promotionRules(const std::string& table);

// Checked on the written decisions (inside the writing transaction): "23514" for an outcome other than
// "promote", "repeat", "graduate" or none, "23505" for a second decision of one pupil in one academic year.
// Nothing for other tables.
std::optional<Policy::Refusal> refusedPromotionWrite(
    Connection& connection, const std::string& table, const std::vector<std::int64_t>& rowids);

} // namespace quillora::backend
