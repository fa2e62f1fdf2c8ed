#pragma once

#include <QJsonObject>

#include <string>

namespace quillora::backend {

class Accounts;
class Connection;

// Registers a member of staff for a school from the registration screen's body ("school_id", "full_name", "role",
// "extra_roles", "subject_ids", "employment_type", and optionally "email", "phone", "primary_department_id",
// "base_salary"), inside the caller's write transaction: the person with their phone and a school e-mail address,
// the active employment with its new staff code, every role and every subject. No account is made: the person
// claims one with the staff code and the phone. The caller must administer staff in that school and may give only
// the roles their own roles there let them write (the rule of every role row), and a salary only when they may
// write pay; a department and subjects must be the school's own. Answers the new person's id, name, staff code,
// school e-mail, personal e-mail, phone and department name. Refusals (ServiceError): bad_request, missing_name,
// invalid_role, invalid_employment_type, invalid_email, phone_required, invalid_salary, unknown_department,
// unknown_subject (400), forbidden (403), email_taken on the field "email" (409).
QJsonObject createStaffMember(Connection& connection, const Accounts& accounts, const std::string& mailDomain,
    const std::string& callerUserId, const QJsonObject& body);

} // namespace quillora::backend
