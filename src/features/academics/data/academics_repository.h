#pragma once

#include "core/state/provider.h"
#include "core/state/stream.h"
#include "data/local/row.h"
#include "features/academics/domain/subject_row.h"

#include <QSet>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace quillora::local {
class DatabaseHandle;
}

namespace quillora::academics {

// The school's subjects in the local database, with the classes each is offered in, the exam-class settings
// of its levels and its pupils' external exam results. Writes of several statements run in one transaction
// and upload as one. The callers check that the database is open.
class AcademicsRepository {
public:
    explicit AcademicsRepository(const local::DatabaseHandle& database);
    // The device's local database (powerSyncDb).
    AcademicsRepository();

    // The school's subjects by name, with department and elective flag, live.
    state::Stream<QList<SubjectRow>> watchSubjects(QString schoolId) const;
    // The subjects `personId` teaches (a `teacher_subject` of theirs, on an offering without a teacher or
    // with them) or that are offered in a class they master, with those classes' names, live.
    state::Stream<QList<SubjectRow>> watchSubjectsForTeacher(QString schoolId, QString personId) const;

    // A new subject (language "en"); its id. Throws std::invalid_argument for a coefficient that is not a
    // positive number, writing nothing.
    QCoro::Task<QString> addSubject(
        QString name, QString schoolId, double coefficient, std::optional<QString> departmentId = std::nullopt) const;
    // Name (trimmed), department and coefficient; the same check of the coefficient as addSubject.
    QCoro::Task<> updateSubject(
        QString subjectId, QString name, std::optional<QString> departmentId, double coefficient) const;
    // The subject with its pupils' choices, group entries, teachers and offerings, in one transaction.
    QCoro::Task<> deleteSubject(QString subjectId) const;
    // Offerings follow `chosen`, in one transaction: one is added for each chosen class of the school without
    // one; one of a class no longer chosen goes unless it has an assessment, in which case it stays and the
    // class's name is returned (in the order the classes are read).
    QCoro::Task<QStringList> setSubjectClasses(QString schoolId, QSet<QString> chosen, QString subjectId) const;
    QCoro::Task<QSet<QString>> classesOfSubject(QString subjectId) const;
    // The subject's school; none for a subject that is not there or has no school.
    QCoro::Task<std::optional<QString>> schoolOfSubject(QString subjectId) const;
    // The school's subjects by name, as (id, name); once, and live.
    QCoro::Task<QList<NamedId>> subjectNames(QString schoolId) const;
    state::Stream<QList<NamedId>> watchSubjectNames(QString schoolId) const;
    // The school's levels by order, as (id, name), live.
    state::Stream<QList<NamedId>> watchLevelNames(QString schoolId) const;
    // Every class of the school with its level: by level order, level name, class name; classes without a
    // level or order first.
    QCoro::Task<QList<ClassRecord>> classesWithLevel(QString schoolId) const;
    QCoro::Task<QList<DepartmentRecord>> departments(QString schoolId) const;

    // The school's levels by order: `id`, `name`, `is_exam_class`, `order_index` and the `min_passes` of
    // their exam-class settings (NULL without), live.
    state::Stream<local::ResultSet> watchLevels(QString schoolId) const;
    // Creates the level's exam-class settings (paper-count pass, pass mark 10) or changes their minimum of
    // passes alone.
    QCoro::Task<> setExamConfig(QString levelId, int minPasses, QString schoolId) const;

    QCoro::Task<> addExternalResult(
        QString examName, QString grade, QString schoolId, QString studentId, QString subjectName) const;
    // Every pupil of the school whatever their status, by last name.
    QCoro::Task<QList<StudentRecord>> students(QString schoolId) const;
    // `exam_name`, `subject_name`, `grade` and `student` (first and last name) of the school's results whose
    // pupil exists, newest first (undated last), live.
    state::Stream<local::ResultSet> watchExternalResults(QString schoolId) const;

private:
    const local::DatabaseHandle& m_database;
};

// The statements of the two subject lists (the teacher's takes the school, then the person three times).
extern const QString kSubjectsQuery;
extern const QString kTeacherSubjectsQuery;

// The one repository, kept for the life of the process.
extern const state::Provider<std::shared_ptr<const AcademicsRepository>> academicsRepositoryProvider;

} // namespace quillora::academics
