/*
 * Narrows, searches and groups the staff list in memory. The functions return new lists, leave
 * their input unchanged and keep the members in the order given. The codes that staffRoleOptions
 * offers are the values that matchingStaff compares with, exactly and with case, while its text
 * search ignores case.
 */
#include "features/staff/domain/staff_list.h"

#include "quillora_domain/staff/staff_roles.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace quillora::staff {

QList<StaffMember> visibleStaff(const QList<StaffMember>& staff, const QStringList& userRoles)
{
    namespace rules = domain::staff;
    if (!rules::isLimitedVicePrincipal(userRoles))
        return staff;
    QList<StaffMember> kept;
    for (const StaffMember& member : staff) {
        if (!rules::holdsAny(member.roles, rules::headRoles()))
            kept << member;
    }
    return kept;
}

QStringList staffRoleOptions(const QList<StaffMember>& entries)
{
    QStringList roles;
    for (const StaffMember& member : entries) {
        for (const QString& role : member.roles) {
            if (!roles.contains(role))
                roles << role;
        }
    }
    std::sort(roles.begin(), roles.end());
    // "all" is added after the sort because sorting would put "accountant" ahead of it.
    return QStringList {kAllRoles} + roles;
}

QList<StaffMember> matchingStaff(const QList<StaffMember>& entries, const QString& search, const QString& roleFilter)
{
    const QString key = search.trimmed().toLower();
    QList<StaffMember> matching;
    for (const StaffMember& member : entries) {
        // An empty key matches everybody. A missing staff code or school e-mail is treated as
        // empty text, which a non-empty key cannot match.
        const bool found = key.isEmpty() || member.fullName.toLower().contains(key)
            || member.email.toLower().contains(key) || member.code.value_or(QString()).toLower().contains(key)
            || member.schoolEmail.value_or(QString()).toLower().contains(key);
        if (found && (roleFilter == kAllRoles || member.roles.contains(roleFilter)))
            matching << member;
    }
    return matching;
}

QList<StaffGroup> groupByRole(const QList<StaffMember>& entries)
{
    static const QStringList priority {u"principal"_s, u"proprietor"_s, u"vice_principal"_s, u"discipline_master"_s,
        u"guidance_counselor"_s, u"hod"_s, u"class_master"_s, u"accountant"_s, u"secretary"_s, u"school_it"_s,
        u"teacher"_s};
    QList<StaffGroup> groups;
    for (const QString& role : priority)
        groups.append({{}, role});
    // This last group has index 11, just past the eleven known roles, and takes the members who
    // hold none of them.
    groups.append({{}, QString()});
    for (const StaffMember& member : entries) {
        qsizetype index = priority.size();
        // The first match in priority order wins, not the member's own role order: someone who is
        // both "teacher" and "hod" goes to index 5, under "hod".
        for (qsizetype i = 0; i < priority.size(); ++i) {
            if (member.roles.contains(priority[i])) {
                index = i;
                break;
            }
        }
        groups[index].members << member;
    }
    // Empty groups may go only now, because the loop above relies on each group's index matching
    // its role's place in the priority list.
    groups.removeIf([](const StaffGroup& group) { return group.members.isEmpty(); });
    return groups;
}

} // namespace quillora::staff
