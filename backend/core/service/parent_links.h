#pragma once

#include <string>

namespace quillora::backend {

class Connection;

// Links a pupil of the school to the parent accounts that answer to the guardian contact the school recorded,
// inside the caller's write transaction. A parent account is matched only through a contact it proved itself:
// its own e-mail address, once confirmed (compared trimmed and without regard to case), or the phone it was
// created with (compared by its digits). A phone the school typed never reaches an account that did not give
// that phone, and only parent accounts with their person record are linked. Links that already exist stay as
// they are. Answers how many parent accounts are linked to the pupil through this contact.
int linkParentAccounts(Connection& connection, const std::string& schoolId, const std::string& studentId,
    const std::string& guardianEmail, const std::string& guardianPhone);

} // namespace quillora::backend
