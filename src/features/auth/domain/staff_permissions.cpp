/*
 * Decides what staff screens offer from the caller's role codes, combining local rules with the
 * role sets of quillora_domain. Granting depends on whether the proprietor is a separate person,
 * while the record functions first ask whether the caller is a limited vice-principal.
 */
#include "features/auth/domain/staff_permissions.h"

#include "features/auth/domain/role_codes.h"
#include "quillora_domain/staff/staff_roles.h"

namespace quillora::auth {

namespace staff = domain::staff;

bool anyTeaches(const QSet<QString>& roles)
{
    for (const QString& role : roles) {
        if (staff::teachingRoles().contains(role))
            return true;
    }
    return false;
}

bool canGrantRoles(const QStringList& roles, bool proprietorIsSeparate)
{
    return roles.contains(role::principal) || (roles.contains(role::proprietor) && !proprietorIsSeparate);
}

QStringList grantableRolesFor(const QStringList& roles, bool proprietorIsSeparate)
{
    // A principal who is also proprietor takes this branch whatever the flag says, and so gets the
    // full list instead of "principal" alone.
    if (canGrantRoles(roles, proprietorIsSeparate))
        return staff::grantableRoles();
    if (proprietorIsSeparate && roles.contains(role::proprietor))
        return {role::principal};
    return {};
}

bool canAdministerStaff(const QStringList& roles, bool proprietorIsSeparate)
{
    for (const QLatin1String code : {role::principal, role::vicePrincipal, role::accountant, role::schoolIt}) {
        if (roles.contains(code))
            return true;
    }
    return roles.contains(role::proprietor) && !proprietorIsSeparate;
}

bool canSeeStaffPay(const QStringList& roles)
{
    return staff::canSeeStaffPay(roles);
}

bool canEditStaffRecord(const QStringList& roles, const QString& recordPersonId, const QStringList& recordRoles,
    const std::optional<QString>& ownPersonId)
{
    // The flag stays at its default of false, so a proprietor passes this first test.
    if (!canAdministerStaff(roles))
        return false;
    // Whoever passes here may edit any record; the two tests below bind only a limited
    // vice-principal, who may change neither their own record nor one holding a role from the
    // excluded set.
    if (!staff::isLimitedVicePrincipal(roles))
        return true;
    if (ownPersonId && *ownPersonId == recordPersonId)
        return false;
    return !staff::holdsAny(recordRoles, staff::rolesAViceMayNotManage());
}

bool canDeleteStaffRecord(const QStringList& roles)
{
    // Both tests are needed, because canAdministerStaff alone accepts a vice-principal.
    return !staff::isLimitedVicePrincipal(roles) && canAdministerStaff(roles);
}

bool canViewStaffRecord(const QStringList& roles, const QStringList& recordRoles)
{
    return !staff::isLimitedVicePrincipal(roles) || !staff::holdsAny(recordRoles, staff::headRoles());
}

} // namespace quillora::auth
