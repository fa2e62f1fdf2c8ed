#pragma once

#include "core/state/stream.h"
#include "features/attendance/domain/attendance_records.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

namespace quillora::attendance {

// The daily register in the local database (powerSyncDb, expected open): one `attendance_record` row per pupil
// and day at most, looked up by pupil and date alone, never deleted. Holds no state; database errors rise to
// the caller. Dates are "YYYY-MM-DD".
class AttendanceRepository {
public:
    // Stores one pupil's status: updates their row of that day (its class and school stay), else inserts one.
    // Lookup and write run in one write transaction, so overlapping calls for one pupil and day leave one row.
    QCoro::Task<> setStatus(QString date, QString schoolId, QString status, QString studentId, QString classId) const;
    // Completes the day for a class in one write transaction: each pupil of `pupils` takes their status from
    // `marked`, else "present"; a row already holding that status is left alone, another row takes the status
    // and this class, a missing one is inserted. Nothing at all for an empty pupil list.
    QCoro::Task<> markDay(
        QString date, QMap<QString, QString> marked, QStringList pupils, QString schoolId, QString classId) const;
    // The pupils whose current class it is, by last and first name, with their status of the day.
    QCoro::Task<QList<DayAttendance>> dayAttendance(QString date, QString classId) const;
    // The same pupils with their counts over all their rows (every date, every class).
    QCoro::Task<QList<AttendanceSummary>> summary(QString classId) const;
    // Every class of the school by name with its roll and the day's marked, absent and late pupils.
    QCoro::Task<QList<ClassDaySummary>> schoolDaySummary(QString date, QString schoolId) const;
    // The school's classes by name, live.
    [[nodiscard]] state::Stream<QList<ClassOption>> watchClasses(QString schoolId) const;
};

} // namespace quillora::attendance
