#pragma once

#include <string>

namespace quillora::backend {

class Connection;

// The contacts an account proved it holds, kept in its app_metadata (which only the server writes):
// "proven_email", the address a mailed link or code reached, or that the operator who made the account vouched
// for; "proven_phone", the number a texted code reached. The local setting's automatic confirmation proves
// nothing, a phone typed at sign-up proves nothing, and an address changed later is no longer the proven one.
// Runs inside the caller's transaction.
void recordProvenEmail(Connection& connection, const std::string& userId);

// The SQL that reads the proven e-mail and phone of the auth_user row `alias` (NULL where none), in this order.
std::string provenContactColumns(const std::string& alias);

} // namespace quillora::backend
