#include "features/students/data/enrolment_rows.h"

#include "data/local/power_sync_db.h"

using namespace Qt::StringLiterals;

namespace quillora::students::enrolment_rows {

namespace {

// Only when the pupil is in a class of their own school: without a class, or in one the server will refuse,
// the enrolments stay as they are.
const QString kEndOtherClasses
    = u"UPDATE enrolment SET is_current = 0 WHERE student_id = ?1 AND is_current = 1 AND sub_class_id IS NOT "
      "(SELECT current_sub_class_id FROM student WHERE id = ?1) AND EXISTS (SELECT 1 FROM student s "
      "JOIN sub_class sc ON sc.id = s.current_sub_class_id AND sc.school_id = s.school_id WHERE s.id = ?1)"_s;

// The school's current year (the latest begun when several are marked), the class's level; only a class of the
// pupil's own school.
const QString kEnrolInClass
    = u"INSERT INTO enrolment (id, school_id, student_id, academic_year_id, level_id, sub_class_id, status, "
      "is_current, created_at, updated_at, version) "
      "SELECT uuid(), s.school_id, s.id, (SELECT y.id FROM academic_year y WHERE y.school_id = s.school_id "
      "AND y.is_current = 1 ORDER BY y.starts_on DESC LIMIT 1), sc.level_id, sc.id, 'active', 1, "
      "strftime('%Y-%m-%dT%H:%M:%f+00:00', 'now'), strftime('%Y-%m-%dT%H:%M:%f+00:00', 'now'), 0 "
      "FROM student s JOIN sub_class sc ON sc.id = s.current_sub_class_id AND sc.school_id = s.school_id "
      "WHERE s.id = ?1 AND NOT EXISTS (SELECT 1 FROM enrolment e WHERE e.student_id = s.id "
      "AND e.is_current = 1 AND e.sub_class_id = sc.id)"_s;

const QString kWithdraw
    = u"UPDATE enrolment SET status = 'withdrawn' WHERE student_id = ? AND is_current = 1 AND status IS NOT 'withdrawn'"_s;

const QString kReinstate
    = u"UPDATE enrolment SET status = 'active' WHERE student_id = ? AND is_current = 1 AND status = 'withdrawn'"_s;

} // namespace

QCoro::Task<> followClass(QString studentId)
{
    const local::Params params {studentId};
    co_await local::powerSyncDb->execute(kEndOtherClasses, params);
    co_await local::powerSyncDb->execute(kEnrolInClass, params);
}

QCoro::Task<> withdraw(QString studentId)
{
    const local::Params params {studentId};
    co_await local::powerSyncDb->execute(kWithdraw, params);
}

QCoro::Task<> reinstate(QString studentId)
{
    const local::Params params {studentId};
    co_await local::powerSyncDb->execute(kReinstate, params);
    auto following = followClass(studentId);
    co_await following;
}

} // namespace quillora::students::enrolment_rows
