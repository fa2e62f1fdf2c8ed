#pragma once

#include "policy/policy.h"

#include <optional>
#include <string>

namespace quillora::backend {

// Whether the caller may open a conversation at `school` with the person or pupil named (exactly one of the two),
// by the opening rule of quillora_domain/messaging/open_rule.h over the school's records: the caller's roles, guardian
// links and classes there, and the recipient's.
bool mayOpenConversation(Connection& connection, const AccessContext& context, const std::string& school,
    const std::optional<std::string>& recipientPerson, const std::optional<std::string>& recipientStudent);

} // namespace quillora::backend
