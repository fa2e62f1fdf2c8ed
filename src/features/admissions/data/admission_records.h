#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace quillora::admissions {

// What the admissions screens read of the school's other records in the local database; each gives nothing
// while the database is not open.

// The student code of a pupil, or none (no such pupil, a NULL code).
QCoro::Task<std::optional<QString>> readStudentCode(QString studentId);

// The school's classes by name for "Class applied for", as (id, name).
QCoro::Task<QList<std::pair<QString, QString>>> admissionClasses(QString schoolId);

// The school's country, or none (no such school, none stored).
QCoro::Task<std::optional<QString>> schoolCountry(QString schoolId);

} // namespace quillora::admissions
