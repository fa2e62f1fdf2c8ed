#pragma once

#include "core/state/async_value.h"
#include "core/state/provider.h"
#include "core/state/stream.h"
#include "features/departments/domain/department_rows.h"

#include <QList>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace quillora::departments {

// The school's departments and their heads in the local database (powerSyncDb, which the providers check is
// open), with what a department's page shows: its subjects, teachers and lesson notes. Holds no state;
// database errors rise to the caller.
class DepartmentRepository {
public:
    // The school's departments by name, with the head's name and the number of subjects, live.
    [[nodiscard]] state::Stream<QList<DepartmentRow>> watchDepartments(QString schoolId) const;
    QCoro::Task<> addDepartment(QString schoolId, QString name) const;
    QCoro::Task<> renameDepartment(QString departmentId, QString name) const;
    // The department row alone: its subjects keep their department id.
    QCoro::Task<> deleteDepartment(QString departmentId) const;

    // The people of the school with an active teacher, class master, head of department or vice-principal
    // role, by name.
    QCoro::Task<QList<HeadCandidate>> headCandidates(QString schoolId) const;
    // Makes `headId` (none: nobody) the department's head, in one transaction: the new head holds exactly one
    // active 'hod' role row in the school (an existing row is made active, a missing one inserted), and the
    // former head's 'hod' role is withdrawn when they head no other department of the school. With
    // `writeRoles` false only the department changes (the caller may not grant roles).
    QCoro::Task<> assignHead(
        QString schoolId, QString departmentId, std::optional<QString> headId, bool writeRoles) const;

    // The department's subjects by name, live.
    [[nodiscard]] state::Stream<QList<DepartmentSubject>> watchSubjects(QString departmentId) const;
    // Who belongs to the department: staff of the school whose primary department it is, and teachers of an
    // offering of one of its subjects; primary members first, then by name; live.
    [[nodiscard]] state::Stream<QList<DepartmentTeacher>> watchTeachers(QString departmentId, QString schoolId) const;
    // The lesson notes of the department's subjects, newest first, live.
    [[nodiscard]] state::Stream<QList<DepartmentNote>> watchNotes(QString departmentId) const;
    // A review: "validated" by `reviewerId` (none: unknown yet) or "rejected" (no reviewer), at the time now.
    QCoro::Task<> setNoteStatus(QString noteId, QString status, std::optional<QString> reviewerId) const;
};

extern const state::Provider<std::shared_ptr<const DepartmentRepository>> departmentRepositoryProvider;

// The live lists, each an empty list while the local database is not open; disposed when nobody watches.
extern const state::Family<state::AsyncValue<QList<DepartmentRow>>, QString> departmentsProvider;
extern const state::Family<state::AsyncValue<QList<DepartmentSubject>>, QString> departmentSubjectsProvider;
// Keyed by (department id, school id).
extern const state::Family<state::AsyncValue<QList<DepartmentTeacher>>, std::pair<QString, QString>>
    departmentTeachersProvider;
extern const state::Family<state::AsyncValue<QList<DepartmentNote>>, QString> departmentNotesProvider;

} // namespace quillora::departments
