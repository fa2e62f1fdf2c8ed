#pragma once

#include <QString>
#include <QStringList>

// The staff role sets that the screens and quillora-backend both decide by: who grants which role, who sees
// pay. Role codes are those of the `role` column of `role_assignment`.
namespace quillora::domain::staff {

// The roles a principal (or a proprietor without a separate proprietor) grants and withdraws, in the order the
// screens list them: teacher, class_master, hod, vice_principal, accountant, secretary, school_it,
// discipline_master, guidance_counselor.
const QStringList& grantableRoles();
// teacher, class_master, hod.
const QStringList& teachingRoles();
// principal, proprietor.
const QStringList& headRoles();
// principal, vice_principal, proprietor, accountant, secretary: the records a vice-principal does not manage.
const QStringList& rolesAViceMayNotManage();
// principal, proprietor, vice_principal, accountant: who sees and writes salaries.
const QStringList& payRoles();

// Whether any code of `roles` is in `set` (exact comparison).
bool holdsAny(const QStringList& roles, const QStringList& set);
// Holds vice_principal and no head role: the vice-principal limits apply, whatever else is held.
bool isLimitedVicePrincipal(const QStringList& roles);
// Holds school_it and neither a head role nor vice_principal.
bool isLimitedItOfficer(const QStringList& roles);
// A limited vice-principal or a limited IT officer: their role writes touch only the records of others that hold
// none of rolesAViceMayNotManage.
bool writesRolesOnlyOnLesserRecords(const QStringList& roles);
// teacher, class_master: the roles an IT officer sets up for the staff they register.
const QStringList& rolesAnItOfficerGives();
bool canSeeStaffPay(const QStringList& roles);

// The roles whose `role_assignment` rows a holder of `callerRoles` in a school may create, change or withdraw
// there (quillora-backend's rule for every write): heads up to their own rank (a proprietor every staff role, a
// principal every one but proprietor); a vice-principal without a head role the roles outside
// rolesAViceMayNotManage, an IT officer without a head role rolesAnItOfficerGives, each only on the records of
// others that hold none of rolesAViceMayNotManage (writesRolesOnlyOnLesserRecords); nobody else any (an
// accountant none). Portal roles (parent, student) are never among them.
QStringList roleRowsWritableBy(const QStringList& callerRoles);

} // namespace quillora::domain::staff
