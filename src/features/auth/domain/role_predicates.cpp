/*
 * Answers what a user may see or do by comparing their role codes with a fixed set for each
 * question. The comparison itself is done in holdsAny, so one matching role is enough and further
 * roles cannot take a right away. The last three functions also weigh facts about the class, the
 * lesson or the subject, which the caller has to work out first. No state is kept, so the calls
 * need no order.
 */
#include "features/auth/domain/role_predicates.h"

#include "features/auth/domain/role_codes.h"

#include <initializer_list>

namespace quillora::auth {

namespace {

using Codes = std::initializer_list<QLatin1String>;

// Stops at the first code found; an empty role list gives false, so somebody who is not signed in
// passes no role set.
bool holdsAny(const QStringList& roles, Codes codes)
{
    for (const QLatin1String code : codes) {
        if (roles.contains(code))
            return true;
    }
    return false;
}

} // namespace

bool canEditAnyMarks(const QStringList& roles)
{
    return holdsAny(roles, {role::schoolIt});
}

bool canCreateAdmission(const QStringList& roles)
{
    // Creating and admitting have different sets: an accountant may create an application but not
    // admit it, and a principal the reverse.
    return holdsAny(roles, {role::secretary, role::schoolIt, role::accountant});
}

bool canAdmitApplication(const QStringList& roles)
{
    return holdsAny(roles, {role::principal, role::secretary, role::schoolIt});
}

bool canViewAllAcademics(const QStringList& roles)
{
    return holdsAny(roles, {role::principal, role::proprietor, role::vicePrincipal, role::schoolIt});
}

bool canMarkSchoolAttendance(const QStringList& roles)
{
    return holdsAny(roles, {role::disciplineMaster});
}

bool canViewClassAttendance(const QStringList& roles)
{
    return holdsAny(roles,
        {role::teacher, role::classMaster, role::hod, role::principal, role::vicePrincipal, role::guidanceCounselor,
            role::disciplineMaster});
}

bool canViewSchoolAttendance(const QStringList& roles)
{
    return holdsAny(roles, {role::principal, role::vicePrincipal, role::disciplineMaster});
}

bool canOpenDisciplinaryCase(const QStringList& roles)
{
    return holdsAny(roles, {role::disciplineMaster, role::teacher, role::classMaster, role::hod, role::schoolIt});
}

bool canViewAllStudents(const QStringList& roles)
{
    return holdsAny(roles,
        {role::principal, role::vicePrincipal, role::proprietor, role::secretary, role::accountant, role::schoolIt,
            role::disciplineMaster});
}

bool canCreateStudent(const QStringList& roles)
{
    return holdsAny(roles, {role::principal, role::schoolIt});
}

bool canViewStudentFinancials(const QStringList& roles)
{
    return holdsAny(roles, {role::principal, role::vicePrincipal, role::accountant});
}

bool canViewAllStaff(const QStringList& roles)
{
    return holdsAny(roles,
        {role::principal, role::vicePrincipal, role::proprietor, role::secretary, role::accountant, role::schoolIt});
}

bool mayResetPasswords(const QStringList& roles)
{
    return holdsAny(roles, {role::principal, role::proprietor, role::schoolIt});
}

bool canEditMarksFor(const QStringList& roles, bool isClassMaster, bool teachesOffering)
{
    // Either fact is enough without looking at the roles; only the right to edit any marks comes
    // from them.
    return canEditAnyMarks(roles) || teachesOffering || isClassMaster;
}

bool canMarkClassAttendance(const QStringList& roles, bool isClassMaster, bool isLessonTeacher)
{
    // The tie to the class or lesson is required first, so a principal with neither flag is
    // refused despite being in the set below.
    if (!isClassMaster && !isLessonTeacher)
        return false;
    return holdsAny(roles, {role::teacher, role::classMaster, role::hod, role::vicePrincipal, role::principal});
}

bool canWriteLessonNoteFor(
    const QStringList& roles, const std::optional<QString>& subjectId, const QSet<QString>& taughtSubjectIds)
{
    // Tested before the principal's rule, so a principal who is also a teacher may write for any
    // subject, even with none chosen.
    if (holdsAny(roles, {role::schoolIt, role::vicePrincipal, role::teacher, role::classMaster, role::hod}))
        return true;
    if (holdsAny(roles, {role::principal}))
        return subjectId && taughtSubjectIds.contains(*subjectId);
    return false;
}

} // namespace quillora::auth
