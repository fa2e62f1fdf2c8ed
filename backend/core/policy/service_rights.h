#pragma once

#include <set>
#include <string>

namespace quillora::backend {

class Connection;
struct AccessContext;

// Who may take the actions of the product's service and of the remote procedures that are not writes of one
// table, decided from the caller's active roles in the school concerned. Each answers whether the action is
// allowed; the caller of the rule words the refusal.
namespace rights {

using Roles = std::set<std::string>;

// The active roles `userId` holds in `schoolId`.
Roles rolesIn(Connection& connection, const std::string& userId, const std::string& schoolId);

// Registering a member of staff with these roles (`withSalary`: a monthly salary given too): the school's
// administrators, each only with the roles the staff-role rule lets them write and a salary only where they see
// pay (quillora_domain/staff/staff_roles.h).
bool registersStaff(const Roles& caller, const std::set<std::string>& given, bool withSalary);

// Issuing a reset code for an account of the school: its leaders and its IT officer.
bool issuesResetCodes(const Roles& caller);
// Taking over the account of someone holding `target` in the school: the leaders any; the others (the IT
// officer) not the account of a leader, a vice-principal or an accountant, who answer for the school or see pay.
bool resetsAccountOf(const Roles& caller, const Roles& target);

// Linking the school's pupils to their parents: the office that keeps the pupil register.
bool linksPupils(const Roles& caller);

// Admitting an application into the school: the principal, the secretary and the IT officer.
bool admitsApplications(const Roles& caller);

// Starting an online payment of a pupil's fees in `schoolId`, the pupil's school: the family (the pupil and the
// linked parents) and the school's accountant and leaders, who take payments at the desk.
bool startsPaymentFor(const AccessContext& context, const std::string& schoolId, const std::string& studentId);

// Restoring deleted records (each still checked against its own school): a leader of some school.
bool restoresDeleted(const AccessContext& context);

} // namespace rights

} // namespace quillora::backend
