/*
 * Holds the staff role lists and the questions asked of them. Each list is built on the first call
 * of its function and handed out by reference, so callers share one copy. The two limited
 * predicates sort out callers who lack a head role, and roleRowsWritableBy uses them with the
 * lists to work out which roles a caller may write.
 */
#include "quillora_domain/staff/staff_roles.h"

using namespace Qt::StringLiterals;

namespace quillora::domain::staff {

namespace {

const QString principal = u"principal"_s;
const QString proprietor = u"proprietor"_s;
const QString vicePrincipal = u"vice_principal"_s;

const QStringList& staffRoles()
{
    static const QStringList roles = QStringList {principal, proprietor} + grantableRoles();
    return roles;
}

} // namespace

const QStringList& grantableRoles()
{
    static const QStringList roles = {u"teacher"_s, u"class_master"_s, u"hod"_s, vicePrincipal, u"accountant"_s,
        u"secretary"_s, u"school_it"_s, u"discipline_master"_s, u"guidance_counselor"_s};
    return roles;
}

const QStringList& teachingRoles()
{
    static const QStringList roles = {u"teacher"_s, u"class_master"_s, u"hod"_s};
    return roles;
}

const QStringList& headRoles()
{
    static const QStringList roles = {principal, proprietor};
    return roles;
}

const QStringList& rolesAViceMayNotManage()
{
    static const QStringList roles = {principal, vicePrincipal, proprietor, u"accountant"_s, u"secretary"_s};
    return roles;
}

const QStringList& payRoles()
{
    static const QStringList roles = {principal, proprietor, vicePrincipal, u"accountant"_s};
    return roles;
}

bool holdsAny(const QStringList& roles, const QStringList& set)
{
    // An empty list on either side gives false.
    for (const QString& role : roles) {
        if (set.contains(role))
            return true;
    }
    return false;
}

bool isLimitedVicePrincipal(const QStringList& roles)
{
    // {vice_principal, teacher} is limited; {vice_principal, principal} is not, because the head
    // role lifts the limits.
    return roles.contains(vicePrincipal) && !holdsAny(roles, headRoles());
}

bool isLimitedItOfficer(const QStringList& roles)
{
    // Leaving out vice-principals means a caller is never limited in both ways: one who holds both
    // roles falls under the vice-principal's rules.
    return roles.contains(u"school_it"_s) && !holdsAny(roles, headRoles()) && !roles.contains(vicePrincipal);
}

bool writesRolesOnlyOnLesserRecords(const QStringList& roles)
{
    return isLimitedVicePrincipal(roles) || isLimitedItOfficer(roles);
}

const QStringList& rolesAnItOfficerGives()
{
    static const QStringList roles = {u"teacher"_s, u"class_master"_s};
    return roles;
}

bool canSeeStaffPay(const QStringList& roles)
{
    return holdsAny(roles, payRoles());
}

QStringList roleRowsWritableBy(const QStringList& callerRoles)
{
    // The highest role held decides, so this comes before the principal's branch: a caller with
    // both head roles may write proprietor rows too.
    if (callerRoles.contains(proprietor))
        return staffRoles();
    QStringList roles;
    if (callerRoles.contains(principal)) {
        for (const QString& role : staffRoles()) {
            if (role != proprietor)
                roles << role;
        }
    } else if (isLimitedVicePrincipal(callerRoles)) {
        // Filtering the grantable roles leaves teacher, class_master, hod, school_it,
        // discipline_master and guidance_counselor. A role newly added to grantableRoles becomes
        // writable here unless rolesAViceMayNotManage lists it as well.
        for (const QString& role : grantableRoles()) {
            if (!rolesAViceMayNotManage().contains(role))
                roles << role;
        }
    } else if (isLimitedItOfficer(callerRoles)) {
        roles = rolesAnItOfficerGives();
    }
    // Still empty when no branch matched, for instance for a caller who is just a teacher or an
    // accountant.
    return roles;
}

} // namespace quillora::domain::staff
