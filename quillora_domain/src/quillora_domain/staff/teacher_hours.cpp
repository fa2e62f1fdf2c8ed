/*
 * Turns lesson registers into period counts per teacher, and periods into hours. tallyRegisters
 * first merges registers of the same teacher, day and period, then counts what is left; totalHours
 * and periodMinutesOr45 are separate helpers for the arithmetic.
 */
#include "quillora_domain/staff/teacher_hours.h"

namespace quillora::domain::staff {

QHash<QString, RegisterTally> tallyRegisters(const QList<RegisterMark>& marks)
{
    // Per teacher and (day, period): whether any register of it was extra.
    QHash<QString, QHash<QString, bool>> periodsOf;
    for (const RegisterMark& mark : marks) {
        // The first register of a period inserts false; a second one with the same day and period
        // finds that entry again, so it adds no period but can still mark it extra.
        bool& extra = periodsOf[mark.teacherId][mark.onDate + u'|' + QString::number(mark.period)];
        extra = extra || mark.isExtra;
    }
    QHash<QString, RegisterTally> tallies;
    for (const RegisterMark& mark : marks) {
        RegisterTally& tally = tallies[mark.teacherId];
        // Dates are compared as text, which follows the calendar as long as year, month and day
        // are zero-padded.
        if (!tally.lastTaken || mark.onDate > *tally.lastTaken)
            tally.lastTaken = mark.onDate;
    }
    for (auto teacher = periodsOf.cbegin(); teacher != periodsOf.cend(); ++teacher) {
        RegisterTally& tally = tallies[teacher.key()];
        tally.periods = int(teacher->size());
        for (const bool extra : *teacher)
            tally.extraPeriods += extra ? 1 : 0;
    }
    return tallies;
}

double totalHours(const QList<TeacherHours>& rows)
{
    qint64 minutes = 0;
    // Widened before multiplying, so the product cannot overflow int. Rows of 3 and 1 periods at
    // 45 minutes give 180 minutes, or 3.0 hours.
    for (const TeacherHours& row : rows)
        minutes += qint64(row.periods) * row.minutesPerPeriod;
    return minutes / 60.0;
}

int periodMinutesOr45(std::optional<qint64> stored)
{
    return stored && *stored > 0 ? int(*stored) : 45;
}

} // namespace quillora::domain::staff
