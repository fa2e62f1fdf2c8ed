#pragma once

#include "core/state/stream.h"
#include "data/local/row.h"
#include "features/students/domain/guardian_connection.h"
#include "features/students/domain/student_view.h"
#include "quillora_domain/people/birth_date.h"

#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>
#include <utility>

namespace quillora::students {

// The optional origin details of a pupil's record.
struct StudentOrigin {
    std::optional<QString> previousClass;
    std::optional<QString> placeOfBirth;
    std::optional<QString> regionOfOrigin;
    std::optional<QString> divisionOfOrigin;
};

// The school's pupils in the local database (powerSyncDb). Every write is one statement, uploaded later as its
// own transaction; nothing here calls the backend or checks roles. Database errors rise to the caller. Holds no
// state.
class StudentRepository {
public:
    // A new enrolled pupil of the school: names trimmed, the device's current year as enrolment year, version 0;
    // the gender, and the origin's place and region and division, through orNull; the other values as given. The
    // new id. The student code is the server's, and arrives by sync.
    QCoro::Task<QString> addStudent(QString schoolId, QString firstName, QString lastName, QString gender,
        std::optional<QString> dateOfBirth, std::optional<QString> subClassId, std::optional<QString> guardianName,
        std::optional<QString> guardianPhone, std::optional<QString> guardianEmail, StudentOrigin origin = {}) const;
    // The pupil's identity, class, guardian and origin; names trimmed, the guardian and origin values through
    // orNull. Status, year, code, photo and version stay, so the upload is a plain patch.
    QCoro::Task<> updateStudent(QString studentId, QString firstName, QString lastName, QString gender,
        std::optional<QString> dateOfBirth, std::optional<QString> subClassId, std::optional<QString> guardianName,
        std::optional<QString> guardianPhone, std::optional<QString> guardianEmail, StudentOrigin origin) const;
    // The columns an edit form shows, by name; none while the database is not ready or without the row.
    QCoro::Task<std::optional<local::Row>> details(QString studentId) const;
    // The school's classes as (id, name) by name; a NULL name is "".
    QCoro::Task<QList<std::pair<QString, QString>>> subClasses(QString schoolId) const;
    // The order the school writes dates in (from its document language and country); day first when the
    // school cannot be read.
    QCoro::Task<domain::people::DateOrder> dateOrder(QString schoolId) const;
    // The pupil's guardians by name.
    QCoro::Task<QList<GuardianConnection>> guardians(QString studentId) const;

    // Every pupil of the school, of any status, with or without a class, by last then first name, live.
    state::Stream<QList<StudentView>> watchStudents(QString schoolId) const;
    // The pupils of the classes the person masters, or where an offering of a subject the person holds has no
    // teacher or has them; by class name, last and first name, live. Pupils without a class never appear.
    state::Stream<QList<StudentView>> watchStudentsForTeacher(QString schoolId, QString personId) const;
    // Rows of either watch as list rows, with each pupil's fee status from the school's ledgers read once.
    static QCoro::Task<QList<StudentView>> withFees(QString schoolId, local::ResultSet rows);

    // Status "withdrawn" and no class; the history stays.
    QCoro::Task<> removeFromSchool(QString studentId) const;
    // Status "enrolled" and the class of the pupil's latest enrolment whose class still exists (the current one
    // first, else the newest), or none.
    QCoro::Task<> restore(QString studentId) const;
    // Deletes the row and nothing else: the caller asks the deletion guard first.
    QCoro::Task<> deletePermanently(QString studentId) const;

    // Trimmed; none for none or a blank text.
    static std::optional<QString> orNull(const std::optional<QString>& text);
};

// The statements of the two live views (the teacher's takes the school, then the person three times).
extern const QString kStudentsQuery;
extern const QString kTeacherStudentsQuery;

} // namespace quillora::students
