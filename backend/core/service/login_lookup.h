#pragma once

#include <optional>
#include <string>

namespace quillora::backend {

class Connection;

struct LoginAccount {
    std::string userId;
    std::string email;
};

// The account a login names: an e-mail address, a staff code, a student code or a phone number on a person
// record. Codes compare without regard to case and surrounding blanks; phones by their digits (a number typed
// without its country code matches when at least eight digits are given). Nothing when no account or more
// than one account matches.
std::optional<LoginAccount> findLoginAccount(Connection& connection, const std::string& identifier);

// The form of an identifier that rate limits count by: trimmed, upper case, blanks removed (phones: digits).
std::string identifierKey(const std::string& identifier);

} // namespace quillora::backend
