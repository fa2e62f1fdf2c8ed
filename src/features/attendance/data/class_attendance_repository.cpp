/*
 * Reads and writes the lesson register through SQL on the shared local database. The constants
 * hold the statements, some joined from shared pieces; the reading methods run them through
 * lessonRowsOf and copy the rows into plain value types. markLesson instead completes the roll
 * with registerFor, then looks up and writes pupil by pupil inside one transaction. Parameters
 * such as ?1 bind by number, not by their place in the text, so the order of the makeParams
 * arguments has to match those numbers.
 */
#include "features/attendance/data/class_attendance_repository.h"

#include "core/utils/uuid.h"
#include "data/local/power_sync_db.h"
#include "data/repositories/row_values.h"

#include <QDateTime>

using namespace Qt::StringLiterals;

namespace quillora::attendance {

namespace {

using repositories::optionalText;

// The offerings of school ?1 that person ?2 may register: those of a subject the person teaches that nobody else
// is assigned, and every offering of a class the person leads.
const QString kOfferings
    = u"FROM subject_offering o JOIN sub_class c ON c.id = o.sub_class_id LEFT JOIN subject s ON s.id = o.subject_id "_s;
// There are two ways to qualify. A subject teacher gets an offering assigned to them or to nobody,
// but not one assigned to a colleague. A class master gets every offering of the class, whoever is
// assigned. The outer brackets keep the school condition in force for both ways.
const QString kQualifying = u"WHERE o.school_id = ?1 AND ((EXISTS (SELECT 1 FROM teacher_subject ts "
                            "WHERE ts.person_id = ?2 AND ts.subject_id = o.subject_id) "
                            "AND (o.teacher_person_id IS NULL OR o.teacher_person_id = ?2)) "
                            "OR c.class_master_person_id = ?2)"_s;
const QString kLessonColumns = u"SELECT o.sub_class_id, c.name AS class_name, o.subject_id, s.name AS subject_name, "
                               "o.teacher_person_id"_s;

// Grouping folds several offerings of one class and subject into one entry, whose teacher is then
// that of one of them. No period is selected, so the entries carry 0.
const QString kTaught = kLessonColumns + u" "_s + kOfferings + kQualifying
    + u" GROUP BY o.sub_class_id, o.subject_id ORDER BY c.name, s.name"_s;
// The same offerings' timetable slots of weekday ?3.
const QString kPeriods = kLessonColumns + u", t.period "_s + kOfferings
    + u"JOIN timetable_slot t ON t.sub_class_id = o.sub_class_id AND t.subject_id = o.subject_id "
      "AND t.day_of_week = ?3 "_s
    + kQualifying + u" ORDER BY t.period, c.name, s.name"_s;

// The subquery gives NULL for a pupil without a row, so the pupil stays on the roll as unmarked.
// IS NOT also keeps pupils whose own status is NULL, which <> would drop.
const QString kRoll = u"SELECT s.id, s.first_name, s.last_name, (SELECT r.status FROM class_attendance_record r "
                      "WHERE r.student_id = s.id AND r.on_date = ?1 AND r.period = ?2 LIMIT 1) AS status "
                      "FROM student s WHERE s.current_sub_class_id = ?3 AND s.status IS NOT 'applicant' "
                      "ORDER BY s.last_name, s.first_name"_s;

// The date limits stand in the join, not in WHERE, so a pupil without lessons in the range still
// appears: their one joined row is all NULL, COUNT(r.id) gives 0 and the CASE adds 0. Dates
// compare as text, which works because YYYY-MM-DD sorts by time.
const QString kTotals = u"SELECT s.first_name, s.last_name, COUNT(r.id) AS periods, "
                        "COALESCE(SUM(CASE WHEN r.status = 'absent' THEN 1 ELSE 0 END), 0) AS absent "
                        "FROM student s LEFT JOIN class_attendance_record r ON r.student_id = s.id "
                        "AND r.on_date >= ?1 AND r.on_date <= ?3 WHERE s.current_sub_class_id = ?2 "
                        "AND s.status IS NOT 'applicant' GROUP BY s.id ORDER BY s.last_name, s.first_name"_s;

// Periods count once each, pupils once per row: 30 pupils registered in periods 1 and 2 with 3
// absences give periods 2, absent 3 and present 57. Late and excused rows count as present here.
const QString kLessonsOfDay = u"SELECT r.sub_class_id, c.name, COUNT(DISTINCT r.period) AS periods, "
                              "SUM(CASE WHEN r.status = 'absent' THEN 1 ELSE 0 END) AS absent, "
                              "SUM(CASE WHEN r.status = 'absent' THEN 0 ELSE 1 END) AS present "
                              "FROM class_attendance_record r JOIN sub_class c ON c.id = r.sub_class_id "
                              "WHERE r.on_date = ?1 AND r.school_id = ?2 GROUP BY r.sub_class_id ORDER BY c.name"_s;

// Class and subject are not part of the key, so a second lesson in the same period finds the first
// one's row instead of adding another.
const QString kLessonLookup
    = u"SELECT id, status FROM class_attendance_record WHERE student_id = ? AND on_date = ? AND period = ? LIMIT 1"_s;
const QString kInsertLessonRecord
    = u"INSERT INTO class_attendance_record (id, school_id, student_id, sub_class_id, subject_id, "
      "teacher_person_id, on_date, day_of_week, period, is_extra, status, marking_mode, taken_at, "
      "recorded_by, version) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0)"_s;
const QString kUpdate = u"UPDATE class_attendance_record SET status = ?, marking_mode = ?, taken_at = ?, "
                        "recorded_by = ? WHERE id = ?"_s;

// First name, a blank and last name; empty when either is missing.
QString lessonFullName(const local::Row& row)
{
    const QString first = row[u"first_name"].toString();
    const QString last = row[u"last_name"].toString();
    return first.isEmpty() || last.isEmpty() ? QString() : first + u' ' + last;
}

// The statement is taken by reference, so it must outlive the read; the constants above do.
QCoro::Task<local::ResultSet> lessonRowsOf(const QString& sql, local::Params params)
{
    auto reading = local::powerSyncDb->getAll(sql, std::move(params));
    co_return co_await std::move(reading);
}

QList<ClassPeriod> lessonsOf(const local::ResultSet& rows)
{
    QList<ClassPeriod> lessons;
    lessons.reserve(rows.size());
    for (const local::Row& row : rows) {
        lessons.append(
            {row[u"sub_class_id"].toString(), row[u"class_name"].toString(), optionalText(row[u"subject_id"]),
                row[u"subject_name"].toString(), optionalText(row[u"teacher_person_id"]), row[u"period"].toInt()});
    }
    return lessons;
}

// A lesson without a subject is bound as a null value, not as empty text.
QVariant orNull(const std::optional<QString>& text)
{
    return text ? QVariant(*text) : QVariant();
}

} // namespace

QCoro::Task<> ClassAttendanceRepository::markLesson(Lesson lesson) const
{
    if (lesson.rollIds.isEmpty())
        co_return;
    // With markAbsentees, roll a, b, c and only b marked absent, this gives a present, b absent, c
    // present. A pupil listed twice comes out once, and marks of pupils outside the roll are
    // dropped.
    const Register marked = registerFor(lesson.marks, lesson.rollIds, lesson.mode);
    const QString mode = lesson.mode == MarkingMode::markAbsentees ? u"absentees"_s : u"presentees"_s;
    const QString takenAt = QDateTime::currentDateTime().toString(Qt::ISODateWithMs);
    // The lambda borrows lesson, marked, mode and takenAt by reference. They live in this
    // coroutine's frame, so the transaction has to be awaited before the method ends.
    auto writing = local::powerSyncDb->writeTransaction([&](local::WriteContext& tx) -> QCoro::Task<> {
        for (const auto& [studentId, status] : marked) {
            auto looking = tx.getOptional(kLessonLookup, local::makeParams(studentId, lesson.date, lesson.period));
            const std::optional<local::Row> found = co_await std::move(looking);
            // Saving an unchanged register again therefore writes nothing, and each row keeps its
            // earlier time, mode and recorder.
            if (found && (*found)[u"status"].toString() == status)
                continue;
            if (found) {
                auto updating
                    = tx.execute(kUpdate, local::makeParams(status, mode, takenAt, lesson.recordedBy, (*found)[u"id"]));
                co_await std::move(updating);
                continue;
            }
            const QString id = utils::newUuid();
            auto inserting = tx.execute(kInsertLessonRecord,
                local::makeParams(id, lesson.schoolId, studentId, lesson.subClassId, orNull(lesson.subjectId),
                    lesson.teacherPersonId, lesson.date, lesson.dayOfWeek, lesson.period, lesson.isExtra ? 1 : 0,
                    status, mode, takenAt, lesson.recordedBy));
            co_await std::move(inserting);
        }
    });
    co_await std::move(writing);
}

QCoro::Task<QList<ClassAttendee>> ClassAttendanceRepository::lessonRoll(
    QString date, int period, QString subClassId) const
{
    auto reading = lessonRowsOf(kRoll, local::makeParams(date, period, subClassId));
    const local::ResultSet rows = co_await std::move(reading);
    QList<ClassAttendee> roll;
    roll.reserve(rows.size());
    for (const local::Row& row : rows)
        roll.append({row[u"id"].toString(), lessonFullName(row), optionalText(row[u"status"])});
    co_return roll;
}

QCoro::Task<QList<ClassPeriod>> ClassAttendanceRepository::taughtClasses(
    QString schoolId, QString teacherPersonId) const
{
    auto reading = lessonRowsOf(kTaught, local::makeParams(schoolId, teacherPersonId));
    const local::ResultSet rows = co_await std::move(reading);
    co_return lessonsOf(rows);
}

QCoro::Task<QList<ClassPeriod>> ClassAttendanceRepository::periodsFor(
    int dayOfWeek, QString schoolId, QString teacherPersonId) const
{
    auto reading = lessonRowsOf(kPeriods, local::makeParams(schoolId, teacherPersonId, dayOfWeek));
    const local::ResultSet rows = co_await std::move(reading);
    co_return lessonsOf(rows);
}

QCoro::Task<QList<StudentClassStat>> ClassAttendanceRepository::studentTotals(
    QString from, QString subClassId, QString to) const
{
    auto reading = lessonRowsOf(kTotals, local::makeParams(from, subClassId, to));
    const local::ResultSet rows = co_await std::move(reading);
    QList<StudentClassStat> totals;
    totals.reserve(rows.size());
    for (const local::Row& row : rows)
        totals.append({lessonFullName(row), row[u"periods"].toInt(), row[u"absent"].toInt()});
    co_return totals;
}

QCoro::Task<QList<ClassDayStat>> ClassAttendanceRepository::classDay(QString onDate, QString schoolId) const
{
    auto reading = lessonRowsOf(kLessonsOfDay, local::makeParams(onDate, schoolId));
    const local::ResultSet rows = co_await std::move(reading);
    QList<ClassDayStat> classes;
    classes.reserve(rows.size());
    for (const local::Row& row : rows) {
        classes.append({row[u"sub_class_id"].toString(), row[u"name"].toString(), row[u"periods"].toInt(),
            row[u"present"].toInt(), row[u"absent"].toInt()});
    }
    co_return classes;
}

} // namespace quillora::attendance
