#pragma once

#include "features/attendance/domain/attendance_records.h"

#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

class QWidget;

namespace quillora::attendance {

// The day across the school: the totals of absent and late pupils and the classes not fully marked, then one
// line per class with a check mark when every pupil on its roll is marked. Completes when it closes.
QCoro::Task<> showSchoolDaySheet(QWidget* context, QString date, QList<ClassDaySummary> classes);

// Every pupil of a class with their counts and attendance rate. Completes when it closes.
QCoro::Task<> showSummarySheet(QWidget* context, QList<AttendanceSummary> pupils);

// Classes with pupils that have fewer marked than on the roll.
int classesNotFullyMarked(const QList<ClassDaySummary>& classes);

} // namespace quillora::attendance
