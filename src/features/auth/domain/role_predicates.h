#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// What the roles of the active membership allow on the screens. Each function takes the role list (empty when
// nobody is signed in) and never reads the database; callers supply the extra facts (whether the user is the
// class master, teaches the offering, ...). A role-set predicate holds when any code of the list belongs to its
// set (exact comparison); the order of the list does not matter.
namespace quillora::auth {

// May edit the marks of any class and subject.
bool canEditAnyMarks(const QStringList& roles);
// May create an admission application.
bool canCreateAdmission(const QStringList& roles);
// May admit an application.
bool canAdmitApplication(const QStringList& roles);
// Sees the academic data of every class, not only their own.
bool canViewAllAcademics(const QStringList& roles);
// May mark the school attendance register.
bool canMarkSchoolAttendance(const QStringList& roles);
// Sees the per-class attendance view.
bool canViewClassAttendance(const QStringList& roles);
// Sees the school-wide register view.
bool canViewSchoolAttendance(const QStringList& roles);
// May open a discipline case.
bool canOpenDisciplinaryCase(const QStringList& roles);
// Sees every pupil of the school, not only those of their classes.
bool canViewAllStudents(const QStringList& roles);
// May add pupils.
bool canCreateStudent(const QStringList& roles);
// Sees pupils' financial data.
bool canViewStudentFinancials(const QStringList& roles);
// Sees all staff, not only their department.
bool canViewAllStaff(const QStringList& roles);
// May start a password reset for a pupil or a staff member.
bool mayResetPasswords(const QStringList& roles);

// May edit the marks of a mark sheet: any marks, or the class master of its class, or the teacher of its offering.
bool canEditMarksFor(const QStringList& roles, bool isClassMaster, bool teachesOffering);

// May mark a lesson's attendance: only the class master of the lesson's class or the lesson's teacher, and only
// with a teaching or leading role.
bool canMarkClassAttendance(const QStringList& roles, bool isClassMaster, bool isLessonTeacher);

// May write a lesson note for the chosen subject: school IT, vice-principals and teaching roles for any subject;
// a principal only for a subject they teach.
bool canWriteLessonNoteFor(
    const QStringList& roles, const std::optional<QString>& subjectId, const QSet<QString>& taughtSubjectIds);

} // namespace quillora::auth
