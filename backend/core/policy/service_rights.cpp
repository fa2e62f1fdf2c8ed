/*
 * Answers yes or no to questions about who may take an action, by looking for particular role
 * names among those the caller holds. rolesIn reads a user's active roles in one school from the
 * database, and most rules take such a set; the last two read an access context instead. The rules
 * themselves query nothing and change nothing.
 */
#include "policy/service_rights.h"

#include "db/database.h"
#include "policy/policy.h"
#include "quillora_domain/staff/staff_roles.h"

#include <QStringList>

#include <algorithm>
#include <initializer_list>

namespace quillora::backend::rights {

namespace staff = domain::staff;

namespace {

bool holdsAny(const Roles& roles, std::initializer_list<const char*> wanted)
{
    return std::any_of(wanted.begin(), wanted.end(), [&](const char* role) { return roles.count(role) > 0; });
}

QStringList listOf(const Roles& roles)
{
    QStringList list;
    for (const std::string& role : roles)
        list << QString::fromStdString(role);
    return list;
}

} // namespace

// The account is matched through the person row linked to it, and an inactive assignment is
// ignored. A user without any gets an empty set rather than an error.
Roles rolesIn(Connection& connection, const std::string& userId, const std::string& schoolId)
{
    Statement roles = connection.prepare("SELECT ra.role FROM role_assignment ra JOIN person p ON p.id = ra.person_id "
                                         "WHERE p.auth_user_id = ?1 AND ra.school_id = ?2 AND ra.is_active = 1");
    roles.bindAll({userId, schoolId});
    Roles out;
    while (roles.step())
        out.insert(roles.text(0));
    return out;
}

bool registersStaff(const Roles& caller, const std::set<std::string>& given, bool withSalary)
{
    // Who registers staff at all, as the staff screens offer it.
    if (!holdsAny(caller, {"principal", "proprietor", "vice_principal", "accountant", "school_it"}))
        return false;
    const QStringList callerRoles = listOf(caller);
    const QStringList writable = staff::roleRowsWritableBy(callerRoles);
    // One role outside the writable ones refuses the whole registration; an empty `given` passes
    // this step.
    for (const std::string& role : given)
        if (!writable.contains(QString::fromStdString(role)))
            return false;
    return !withSalary || staff::canSeeStaffPay(callerRoles);
}

bool issuesResetCodes(const Roles& caller)
{
    return holdsAny(caller, {"principal", "proprietor", "school_it"});
}

// This only narrows a right that issuesResetCodes must have granted first: asked alone, it says
// yes even for a caller without roles when the target holds none of the four listed. So
// "school_it" may reset a secretary but not an accountant.
bool resetsAccountOf(const Roles& caller, const Roles& target)
{
    return holdsAny(caller, {"principal", "proprietor"})
        || !holdsAny(target, {"principal", "proprietor", "vice_principal", "accountant"});
}

bool linksPupils(const Roles& caller)
{
    // The roles come from the policy's own office list, so a change there changes this right as
    // well.
    const auto& office = Policy::officeRoles();
    return std::any_of(office.begin(), office.end(), [&](const std::string& role) { return caller.count(role) > 0; });
}

bool admitsApplications(const Roles& caller)
{
    return holdsAny(caller, {"principal", "secretary", "school_it"});
}

bool startsPaymentFor(const AccessContext& context, const std::string& schoolId, const std::string& studentId)
{
    // The context is const and may lack the school, hence find; an absent school means no staff
    // roles there, and only the pupil link can still allow the payment.
    const auto roles = context.schoolRoles.find(schoolId);
    const bool collects
        = roles != context.schoolRoles.end() && holdsAny(roles->second, {"accountant", "principal", "proprietor"});
    return collects || context.studentIds.count(studentId) > 0;
}

bool restoresDeleted(const AccessContext& context)
{
    return !context.leaderSchools.empty();
}

} // namespace quillora::backend::rights
