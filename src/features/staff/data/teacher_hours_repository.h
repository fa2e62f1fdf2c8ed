#pragma once

#include "quillora_domain/staff/teacher_hours.h"

#include <QCoro/QCoroTask>

namespace quillora::local {
class DatabaseHandle;
class ReadyFlag;
} // namespace quillora::local

namespace quillora::staff {

using domain::staff::TeacherHours;

// The teachers of a department's subjects and the lesson periods their registers evidence, read once per call
// from the local database; nothing (and the default period length) while it is not open. Database errors rise.
class TeacherHoursRepository {
public:
    TeacherHoursRepository(const local::DatabaseHandle& database, const local::ReadyFlag& ready);
    // The device's local database.
    TeacherHoursRepository();

    // The school's period length in minutes: its `tt_period_minutes` when above 0, else 45.
    QCoro::Task<int> periodMinutes(QString schoolId) const;

    // By full name, each teacher who teaches one of the department's subjects in a class and holds that subject:
    // the department's subjects and classes they teach, and their registers from `from` to `to` (both included,
    // year-month-day) in any subject, each period of a day counted once.
    QCoro::Task<QList<TeacherHours>> forDepartment(
        QString departmentId, QString from, QString schoolId, QString to) const;

private:
    const local::DatabaseHandle& m_database;
    const local::ReadyFlag& m_ready;
};

} // namespace quillora::staff
