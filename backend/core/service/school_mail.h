#pragma once

#include <string>

namespace quillora::backend {

class Accounts;
class Connection;

// Lower-case letters and digits of `text` (accents dropped from their letters, everything else removed), at most
// `limit` of them.
std::string mailPart(const std::string& text, std::size_t limit);

// The sign-in address of a school's staff member or pupil: "<name>.<role>@<short name>.<mail domain>", numbered
// ("amadoubello2.teacher@…") when an account already holds it or a person or pupil has it on record. A school without a
// short name is given one from its name (its code when the name has no letter or digit), as its first such account is
// made.
std::string schoolMailAddress(Connection& connection, const Accounts& accounts, const std::string& schoolId,
    const std::string& fullName, const std::string& role, const std::string& mailDomain);

// Whether `address` has the school's own address form ("…@<short name>.<mail domain>", the short name it has now).
bool isSchoolAddress(
    Connection& connection, const std::string& schoolId, const std::string& address, const std::string& mailDomain);

} // namespace quillora::backend
