#pragma once

#include "quillora_domain/timetable/school_timetable_generator.h"
#include "quillora_domain/timetable/timetable_generator.h"

#include <QList>
#include <QString>

#include <optional>

// How the stored shape of a week and a school's offerings become the generator's input.
namespace quillora::domain::timetable {

// A stored days text ("1,2,3,4,5"): pieces blank after trimming are dropped, others read as integers (0 when
// not one); 1..7 are kept, ascending, without repeats. "1, 3, ,x,9, 5" gives 1, 3, 5.
QList<int> parseTeachingDays(const QString& stored);
// The teaching days in ascending order joined by ",".
QString teachingDaysText(const QList<int>& days);

// A subject's periods a week from its coefficient: 1 when none, rounded half away from zero, held to 1..8.
int periodsPerWeekForCoefficient(std::optional<double> coefficient);

// A typed periods-per-day input: 6 when it is not an integer, then held to 1..12.
int periodsPerDayFromInput(const QString& typed);
// A typed break period: none when it is not an integer.
std::optional<int> breakPeriodFromInput(const QString& typed);

// The generator's teacher days for `teachers`: no entry for a teacher without stored days (available every day);
// otherwise the stored days. A teacher whose stored days share none with the teaching days keeps them, so the
// generator finds no day for that teacher rather than reading an empty set as every day.
TeacherDays teacherDaysForRun(
    const QList<QString>& teachers, const QHash<QString, QSet<int>>& availability, const QList<int>& teachingDays);

// The cells of the auto-fill week (Monday to Friday, periods 1 to 6) that a class does not teach in, to be
// counted as taken: days outside its teaching days, periods past its periods per day (held to 1..12), and its
// break period. Without settings the class teaches the whole auto-fill week.
OccupiedCells cellsOutsideClassWeek(
    const std::optional<QList<int>>& teachingDays, std::optional<int> periodsPerDay, std::optional<int> breakPeriod);

} // namespace quillora::domain::timetable
