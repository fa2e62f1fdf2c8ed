#pragma once

#include <string>

namespace quillora::backend {

class Connection;

// Who answers for an account. An account its own person made (a parent, a school's founder, an organisation) is
// that person's alone: no school hands out a reset code for it, whatever links or roles name it. An account
// claimed from a school's code (a member of staff, a pupil) is answered for by that school while it belongs to
// no other: no platform role, and no role, employment, guardian's link or pupil record in another school.
bool schoolAnswersFor(Connection& connection, const std::string& userId, const std::string& schoolId);

// Whether the account was made by its own person: its registration completed as a school, a parent or an
// organisation, or its kind (which its holder cannot change) names one of them.
bool selfMadeAccount(Connection& connection, const std::string& userId);

// Whether the person is one of the school's people by a staff role or an employment there. A guardian's link
// makes nobody the school's.
bool staffPersonOf(Connection& connection, const std::string& personId, const std::string& schoolId);

} // namespace quillora::backend
