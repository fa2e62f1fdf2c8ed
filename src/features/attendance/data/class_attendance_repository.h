#pragma once

#include "features/attendance/domain/attendance_status.h"
#include "features/attendance/domain/lesson_records.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <optional>

namespace quillora::attendance {

// The lesson register in the local database (powerSyncDb, expected open): `class_attendance_record` rows keyed by
// pupil, date and period (whichever lesson wrote them). Holds no state; database errors rise to the caller.
// Dates are "YYYY-MM-DD".
class ClassAttendanceRepository {
public:
    // The parts of one saved lesson register.
    struct Lesson {
        QString date;
        int dayOfWeek = 1; // 1 Monday .. 7 Sunday
        bool isExtra = false;
        QMap<QString, QString> marks; // the ticked pupils' statuses
        MarkingMode mode = MarkingMode::markAbsentees;
        int period = 1;
        QString recordedBy;
        QStringList rollIds; // the whole roll, in roll order
        QString schoolId;
        QString subClassId;
        std::optional<QString> subjectId;
        QString teacherPersonId;
    };

    // Writes the register in one write transaction: every pupil of the roll gets their status (registerFor);
    // a pupil without a row of that date and period gets one, a row holding another status takes the new status,
    // mode, time (local, without zone) and recorder and keeps its lesson, a row holding the same status is left
    // alone. Nothing at all for an empty roll.
    QCoro::Task<> markLesson(Lesson lesson) const;
    // The pupils whose current class it is (applicants left out), by last and first name, each with the status of
    // their row of that date and period from any lesson.
    QCoro::Task<QList<ClassAttendee>> lessonRoll(QString date, int period, QString subClassId) const;
    // The offerings of the school the person may register (teaching filter), one per class and subject, by class
    // and subject name, with period 0.
    QCoro::Task<QList<ClassPeriod>> taughtClasses(QString schoolId, QString teacherPersonId) const;
    // The same offerings' timetabled lessons of a weekday, one per slot, by period and class name.
    QCoro::Task<QList<ClassPeriod>> periodsFor(int dayOfWeek, QString schoolId, QString teacherPersonId) const;
    // The class's pupils (applicants left out), by last and first name, with their lesson rows between both
    // dates (inclusive, of every subject and class) and the absences among them.
    QCoro::Task<QList<StudentClassStat>> studentTotals(QString from, QString subClassId, QString to) const;
    // The school's lesson rows of the day per existing class, by class name.
    QCoro::Task<QList<ClassDayStat>> classDay(QString onDate, QString schoolId) const;
};

} // namespace quillora::attendance
