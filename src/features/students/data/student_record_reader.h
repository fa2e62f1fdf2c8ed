#pragma once

#include "data/local/row.h"
#include "features/students/domain/student_record_summary.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <optional>

namespace quillora::students {

// What a pupil's page shows, read in one go from the local database: the pupil's row, their class, level and
// subject group, their marks by subject name, their attendance and their electives for the whole year.
struct StudentRecord {
    std::optional<local::Row> student;
    std::optional<local::Row> placement;
    QList<SubjectGrade> grades;
    AttendanceTally attendance;
    QStringList electives;
};

// The pupil's record; database errors rise to the caller.
[[nodiscard]] QCoro::Task<StudentRecord> readStudentRecord(QString studentId);

} // namespace quillora::students
