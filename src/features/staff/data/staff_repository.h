#pragma once

#include "core/state/stream.h"
#include "features/staff/domain/staff_choices.h"
#include "features/staff/domain/staff_detail.h"
#include "features/staff/domain/staff_member.h"

#include <QCoro/QCoroTask>

#include <QSet>
#include <QVariantMap>

#include <optional>

namespace quillora::local {
class DatabaseHandle;
class ReadyFlag;
} // namespace quillora::local

namespace quillora::staff {

// What setEmployment writes.
struct EmploymentChange {
    QString employmentType; // full_time, part_time, contract or support
    std::optional<QString> jobTitle;
    std::optional<QString> department; // free text
    std::optional<QString> primaryDepartmentId;
    std::optional<double> baseSalary;
    QString status; // active, suspended or terminated
};

// A school's staff register in the local database: `person`, `staff_employment`, `role_assignment` and
// `teacher_subject`. Writes are queued for upload like every local write; a transaction here uploads as one.
// Nothing here checks roles (the screens and the server do), creates a sign-in account, writes a staff code
// (the server assigns it) or deletes a person, an employment or a role.
class StaffRepository {
public:
    StaffRepository(const local::DatabaseHandle& database, const local::ReadyFlag& ready);
    // The device's local database.
    StaffRepository();

    // Whether the local database is open; the providers give empty values until it is.
    bool isReady() const;

    // The people holding an active role in the school, one entry each, by name.
    state::Stream<QList<StaffMember>> watchStaff(QString schoolId) const;
    // The person's record in the school; none when the person row does not exist.
    state::Stream<std::optional<StaffDetail>> watchDetail(QString schoolId, QString personId) const;
    // The people whose employment in the school is terminated and who hold no active role there, by name.
    state::Stream<QList<RemovedPerson>> watchRemovedStaff(QString schoolId) const;

    // A new person with an active employment (full time) and, when `role` is not empty, that role; one
    // transaction. Gives the person's id.
    QCoro::Task<QString> addStaffRecord(QString schoolId, QString fullName, QString role,
        std::optional<QString> jobTitle, std::optional<QString> phone, std::optional<QString> email,
        std::optional<QString> primaryDepartmentId, std::optional<double> baseSalary) const;
    // A new person with a support employment and no role (so no login and no place in the staff list).
    QCoro::Task<QString> addSupportStaff(
        QString schoolId, QString fullName, std::optional<QString> jobTitle, std::optional<double> baseSalary) const;
    // Writes the person's employment in the school, inserting it when missing (with the salary given); an
    // existing row's salary changes only when `mayWriteSalary`.
    QCoro::Task<> setEmployment(QString schoolId, QString personId, EmploymentChange change, bool mayWriteSalary) const;
    // Grants (active) or withdraws the role; withdrawing a role never held writes nothing.
    QCoro::Task<> setRole(QString schoolId, QString personId, QString role, bool active) const;
    // Makes the person's subjects in the school exactly `subjectIds`, in one transaction; nothing when unchanged.
    QCoro::Task<> setSubjects(QString personId, QString schoolId, QSet<QString> subjectIds) const;
    QCoro::Task<QSet<QString>> subjectsOf(QString personId, QString schoolId) const;
    QCoro::Task<> setPersonName(QString name, QString personId) const;
    // A blank phone is stored as NULL.
    QCoro::Task<> setPersonPhone(QString personId, QString phone) const;
    // The person's employment in the school (employment_type, job_title, department, primary_department_id,
    // status, base_salary, when it exists) and always "phone".
    QCoro::Task<QVariantMap> employment(QString personId, QString schoolId) const;
    // The school's subjects: those without a department first, then by department and name, each with the
    // names of the levels it is offered in (by level order).
    QCoro::Task<QList<SubjectChoice>> allSubjects(QString schoolId) const;
    QCoro::Task<QList<DepartmentChoice>> departments(QString schoolId) const;
    // Ends every active role of the person in the school and terminates the employment, in one transaction.
    QCoro::Task<> removeStaff(QString personId, QString schoolId) const;
    // Undoes removeStaff: the roles that the removal ended become active again (not those withdrawn before it)
    // and the employment active, in one transaction.
    QCoro::Task<> restoreStaff(QString personId, QString schoolId) const;

private:
    const local::DatabaseHandle& m_database;
    const local::ReadyFlag& m_ready;
};

// The statements of the live views.
extern const QString kStaffQuery;
extern const QString kStaffDetailQuery;
extern const QString kRemovedStaffQuery;

} // namespace quillora::staff
