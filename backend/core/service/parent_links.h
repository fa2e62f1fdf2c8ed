#pragma once

#include <string>

namespace quillora::backend {

class Connection;

// Links a pupil of the school to the parent accounts that answer to the guardian contact the school recorded,
// inside the caller's write transaction. A parent account is matched only through a contact it proved itself
// (auth/contact_proof.h): an e-mail address confirmed through a mailed link or code (compared trimmed and
// without regard to case), or a phone confirmed by a texted code (compared by its digits). An address the local
// setting confirmed by itself, a phone typed at sign-up and anything the school typed reach no account, and only
// parent accounts with their person record are linked. Links that already exist stay as they are.
// Answers how many of the parents linked through this contact the school had linked before (to this pupil or
// another), so that the answer never tells whether an account uses a contact: a parent new to the school is
// linked all the same, and shows on the pupil's record once the link reaches the school's devices.
int linkParentAccounts(Connection& connection, const std::string& schoolId, const std::string& studentId,
    const std::string& guardianEmail, const std::string& guardianPhone);

} // namespace quillora::backend
