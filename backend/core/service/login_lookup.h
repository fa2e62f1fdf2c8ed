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

// Whether two phone numbers, as typed, are the same number: by their digits, a number typed without its country
// code matching when at least eight digits are given.
bool samePhoneNumber(const std::string& stored, const std::string& typed);

// Whether an account other than `userId` signs in with `phone` (the phone of its person row, as sign-in reads
// it): a sign-in phone belongs to one account.
bool phoneSignsInAnotherAccount(Connection& connection, const std::string& phone, const std::string& userId);

// The form of an identifier that rate limits count by: trimmed, upper case, blanks removed (phones: digits).
std::string identifierKey(const std::string& identifier);

} // namespace quillora::backend
