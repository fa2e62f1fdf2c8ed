/*
 * Adds up the class tallies into one school-wide rate and a sorted list of class rates; classes
 * without marks get no entry.
 */
#include "features/overview/domain/overview_records.h"

#include <algorithm>

namespace quillora::overview {

AttendanceOverview summariseAttendance(const QList<ClassTally>& classes)
{
    AttendanceOverview overview;
    qint64 present = 0;
    for (const ClassTally& tally : classes) {
        overview.marked += tally.marked;
        present += tally.present;
        if (tally.marked > 0)
            overview.byClass.append({tally.className, double(tally.present) / double(tally.marked)});
    }
    std::stable_sort(overview.byClass.begin(), overview.byClass.end(),
        [](const ClassAttendanceRate& a, const ClassAttendanceRate& b) { return a.rate < b.rate; });
    if (overview.marked > 0) {
        // Weighted by marks, not a mean of the class rates: 9 of 10 and 10 of 30 give 19 / 40 =
        // 0.475.
        overview.presentRate = double(present) / double(overview.marked);
        overview.absenceRate = 1 - overview.presentRate;
    }
    return overview;
}

} // namespace quillora::overview
