/*
 * Turns stored or typed week settings into values the timetable generator takes. Text that does
 * not read as a number is dropped or replaced by a default, so bad input never stops a run. Days
 * are numbers from 1 up, and limits are given to the generator in two forms: days per teacher, and
 * cells of a class counted as taken. The functions share no state and can be called in any order.
 */
#include "quillora_domain/timetable/timetable_week.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace quillora::domain::timetable {

QList<int> parseTeachingDays(const QString& stored)
{
    QList<int> days;
    for (const auto& piece : stored.split(u',')) {
        const QString trimmed = piece.trimmed();
        if (trimmed.isEmpty())
            continue;
        bool ok = false;
        const int day = trimmed.toInt(&ok);
        if (ok && day >= 1 && day <= 7 && !days.contains(day))
            days.append(day);
    }
    std::sort(days.begin(), days.end());
    return days;
}

QString teachingDaysText(const QList<int>& days)
{
    QList<int> ordered = days;
    std::sort(ordered.begin(), ordered.end());
    // unique only drops neighbouring repeats, so the sort must come first: 5, 1, 5 gives "1,5".
    ordered.erase(std::unique(ordered.begin(), ordered.end()), ordered.end());
    QStringList pieces;
    for (const int day : ordered)
        pieces.append(QString::number(day));
    return pieces.join(u',');
}

int periodsPerWeekForCoefficient(std::optional<double> coefficient)
{
    const double value = coefficient.value_or(1.0);
    // Infinity gives 8; NaN and minus infinity give 1. This comes before the cast because clamp
    // lets NaN through and converting it to int is undefined.
    if (!std::isfinite(value))
        return value > 0 ? 8 : 1;
    // 2.5 gives 3, 0.4 rounds to 0 and is raised to 1, and 11.2 is cut to 8.
    return static_cast<int>(std::clamp(std::round(value), 1.0, 8.0));
}

int periodsPerDayFromInput(const QString& typed)
{
    bool ok = false;
    const int periods = typed.trimmed().toInt(&ok);
    return std::clamp(ok ? periods : 6, kMinPeriodsPerDay, kMaxPeriodsPerDay);
}

std::optional<int> breakPeriodFromInput(const QString& typed)
{
    bool ok = false;
    const int period = typed.trimmed().toInt(&ok);
    if (!ok)
        return std::nullopt;
    // Not held to a range: a typed 0 or 40 is returned as it is and later matches no cell in
    // cellsOutsideClassWeek.
    return period;
}

TeacherDays teacherDaysForRun(
    const QList<QString>& teachers, const QHash<QString, QSet<int>>& availability, const QList<int>& teachingDays)
{
    TeacherDays days;
    for (const auto& teacher : teachers) {
        const QSet<int> stored = availability.value(teacher);
        if (stored.isEmpty())
            continue;
        QSet<int> usable;
        for (const int day : teachingDays) {
            if (stored.contains(day))
                usable.insert(day);
        }
        days.insert(teacher, usable.isEmpty() ? stored : usable);
    }
    return days;
}

OccupiedCells cellsOutsideClassWeek(
    const std::optional<QList<int>>& teachingDays, std::optional<int> periodsPerDay, std::optional<int> breakPeriod)
{
    const int lastPeriod = periodsPerDay ? std::clamp(*periodsPerDay, kMinPeriodsPerDay, kMaxPeriodsPerDay)
                                         : TimetableGenerator::kPeriods;
    OccupiedCells outside;
    for (int day = 1; day <= TimetableGenerator::kDays; ++day) {
        const bool teaches = !teachingDays || teachingDays->contains(day);
        for (int period = 1; period <= TimetableGenerator::kPeriods; ++period) {
            // An absent break period equals no number, so it takes no cell. With 4 periods a day
            // and a break at 3, a teaching day loses periods 3, 5 and 6.
            if (!teaches || period > lastPeriod || period == breakPeriod)
                outside.insert({day, period});
        }
    }
    return outside;
}

} // namespace quillora::domain::timetable
