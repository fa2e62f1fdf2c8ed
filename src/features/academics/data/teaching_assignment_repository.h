#pragma once

#include "core/state/provider.h"
#include "features/academics/domain/teaching_assignment.h"

#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>
#include <utility>

namespace quillora::local {
class DatabaseHandle;
}

namespace quillora::academics {

// Changes of teacher, in the order they were made: offering id, then the new teacher (none: no teacher).
using TeacherChanges = QList<std::pair<QString, std::optional<QString>>>;

// Who teaches each class offering of a subject, in the local database. Holds no state; database errors rise.
class TeachingAssignmentRepository {
public:
    explicit TeachingAssignmentRepository(const local::DatabaseHandle& database);
    // The device's local database (powerSyncDb).
    TeachingAssignmentRepository();

    // The school's offerings of classes that exist, and how many of them have a teacher.
    QCoro::Task<TeachingCoverage> coverage(QString schoolId) const;
    // The people with an active teaching or leading role (teacher, class master, head of department,
    // vice-principal, principal), once each: those who teach the subject first, then by name.
    QCoro::Task<QList<AssignableTeacher>> candidatesFor(QString schoolId, QString subjectId) const;
    // The subject's offerings whose class exists, by level order, level name and class name.
    QCoro::Task<QList<OfferingAssignment>> offeringsOf(QString schoolId, QString subjectId) const;
    // Writes the changes and records that each new teacher teaches the subject, in one transaction; nothing for
    // no change. No `teacher_subject` row is ever removed.
    QCoro::Task<> assign(TeacherChanges changes, QString schoolId, QString subjectId) const;

private:
    const local::DatabaseHandle& m_database;
};

// The one repository, kept for the life of the process.
extern const state::Provider<std::shared_ptr<const TeachingAssignmentRepository>> teachingAssignmentRepositoryProvider;

} // namespace quillora::academics
