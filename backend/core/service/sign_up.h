#pragma once

#include <QJsonObject>

#include <string>

namespace quillora::backend {

class Accounts;
class ClaimTries;
class Connection;

// The sign-ups the product's service answers without a token. Each runs inside the caller's write transaction and
// throws ServiceError with the code the sign-up screen maps to its text; on success the account exists, is
// confirmed and signs in with the e-mail answered and the password whose hash was given.

// Claims the staff record of `staffCode` (compared in upper case) whose person the school recorded with `phone`.
// Refusals: bad_staff_code, unknown_school, unknown_staff, already_registered, phone_not_on_record,
// phone_required, phone_mismatch (a WrongAnswer, counted by `tries`), rate_limited (the record has taken its
// wrong answers), phone_in_use. The account's e-mail follows the school's address form.
std::string claimStaffRecord(Connection& connection, const Accounts& accounts, const std::string& mailDomain,
    const ClaimTries& tries, const std::string& staffCode, const std::string& phone, const std::string& passwordHash);

// Claims the pupil record of `studentCode` whose date of birth (YYYY-MM-DD) the school recorded. Refusals:
// missing_codes, unknown_school, unknown_student, already_claimed, dob_not_on_record, dob_required, dob_mismatch
// (a WrongAnswer, counted by `tries`), rate_limited.
std::string claimStudentRecord(Connection& connection, const Accounts& accounts, const std::string& mailDomain,
    const ClaimTries& tries, const std::string& studentCode, const std::string& dateOfBirth,
    const std::string& passwordHash);

// Creates the account of a school's proprietor or principal and, at once, the school (not verified) with its head's
// roles, from the sign-up body ("email", "full_name", "school_name", "school_role", "also_principal",
// "principal_name", "principal_email"). Refusals: invalid_email, missing_name, email_in_use, and those of the
// registration (missing_school_name, invalid_school_role, missing_principal). Answers the e-mail.
std::string registerSchoolAccount(
    Connection& connection, const Accounts& accounts, const QJsonObject& body, const std::string& passwordHash);

// Whether a parent account already holds this phone: the phone it proved (contact_proof.h), whether it has signed
// in yet or not. A phone merely typed at a sign-up reserves nothing.
bool parentPhoneInUse(Connection& connection, const std::string& phone);

} // namespace quillora::backend
