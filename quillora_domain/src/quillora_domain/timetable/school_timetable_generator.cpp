/*
 * Builds the timetable greedily: demands are taken from the largest down, and each lesson goes to
 * the free cell with the smallest weight. Every placement updates the taken cells and day counts
 * that the next choice reads, so the order of demands shapes the result. A placed lesson is never
 * moved again to make room for another. The finished slots are sorted at the end, and a run can be
 * followed and stopped through the shared control.
 */
#include "quillora_domain/timetable/school_timetable_generator.h"

#include <algorithm>
#include <array>
#include <tuple>

namespace quillora::domain::timetable {

namespace {

using CellKey = std::array<int, 5>;

QString joined(const QString& a, const QString& b)
{
    return a + u'|' + b;
}
QString joined(const QString& a, const QString& b, int day)
{
    return a + u'|' + b + u'|' + QString::number(day);
}

} // namespace

bool operator<(const BusyCell& a, const BusyCell& b)
{
    // std::set finds cells by this order alone, so all three fields must take part; leaving one
    // out would merge different cells.
    return std::tie(a.id, a.day, a.period) < std::tie(b.id, b.day, b.period);
}

QString SchoolSlot::toString() const
{
    return QStringLiteral("Slot(") + classId + u' ' + subjectId + QStringLiteral(" t=")
        + teacherPersonId.value_or(QStringLiteral("null")) + QStringLiteral(" d") + QString::number(day)
        + QStringLiteral(" p") + QString::number(period) + u')';
}

int SchoolTimetablePlan::unplacedTotal() const
{
    int total = 0;
    for (const int missing : unplaced)
        total += missing;
    return total;
}

SchoolTimetableGenerator::SchoolTimetableGenerator(QList<int> days, int periodsPerDay, std::optional<int> breakPeriod)
    : days_(std::move(days))
    , periodsPerDay_(std::clamp(periodsPerDay, kMinPeriodsPerDay, kMaxPeriodsPerDay))
    , breakPeriod_(breakPeriod)
{
}

QList<int> SchoolTimetableGenerator::teachingPeriods() const
{
    QList<int> periods;
    for (int period = 1; period <= periodsPerDay_; ++period) {
        // Without a break period, or with one outside the day, nothing matches and all periods
        // stay.
        if (period != breakPeriod_)
            periods.append(period);
    }
    return periods;
}

SchoolTimetablePlan SchoolTimetableGenerator::generate(const QList<ClassSubjectDemand>& demands,
    const BusyCells& teacherBusy, const BusyCells& classBusy, const TeacherDays& teacherDays,
    GenerationControl* control) const
{
    BusyCells classCells = classBusy;
    BusyCells teacherCells = teacherBusy;
    QHash<QString, QSet<int>> workingDays;
    // Cells the teacher already holds before the run make their days count as working days, so new
    // lessons gather there too.
    for (const auto& cell : teacherCells)
        workingDays[cell.id].insert(cell.day);
    QHash<QString, int> subjectOnDay; // class|subject|day: lessons placed in this run
    QHash<QString, int> classOnDay; // class|day: lessons placed in this run

    QList<ClassSubjectDemand> ordered = demands;
    // The largest demands choose while the week is emptiest. The stable sort keeps the caller's
    // order among equal ones, so the same input gives the same plan.
    std::stable_sort(ordered.begin(), ordered.end(),
        [](const auto& a, const auto& b) { return a.periodsPerWeek > b.periodsPerWeek; });

    const QList<int> periods = teachingPeriods();
    SchoolTimetablePlan plan;
    for (const auto& demand : ordered) {
        // Checked only between demands: the one in progress is finished first, and the slots
        // placed so far stay in the plan beside the flag.
        if (control && control->cancelled.load()) {
            plan.cancelled = true;
            break;
        }
        // An empty set means no restriction; it covers a demand without a teacher as well as a
        // teacher with no entry.
        const QSet<int> allowed = demand.teacherPersonId ? teacherDays.value(*demand.teacherPersonId) : QSet<int> {};
        for (int placed = 0; placed < demand.periodsPerWeek; ++placed) {
            std::optional<CellKey> best;
            for (const int day : days_) {
                if (!allowed.isEmpty() && !allowed.contains(day))
                    continue;
                const bool teacherWorks
                    = demand.teacherPersonId && workingDays.value(*demand.teacherPersonId).contains(day);
                const int subjectLoad = subjectOnDay.value(joined(demand.classId, demand.subjectId, day));
                const int classLoad = classOnDay.value(joined(demand.classId, QString::number(day)));
                for (const int period : periods) {
                    if (classCells.contains({demand.classId, day, period}))
                        continue;
                    if (demand.teacherPersonId && teacherCells.contains({*demand.teacherPersonId, day, period}))
                        continue;
                    // Spreading the subject over the class's days first, then the teacher's days, then the load.
                    const CellKey key {subjectLoad, teacherWorks ? 0 : 1, classLoad, day, period};
                    // Arrays compare from the first element on: {0,1,2,4,3} beats {1,0,0,1,1},
                    // since a day without the subject outweighs everything after it. Day and
                    // period come last and settle ties for the earliest cell, so the order of
                    // `days_` has no effect.
                    if (!best || key < *best)
                        best = key;
                }
            }
            if (!best) {
                // Cells only fill up during a run, so once one lesson finds none, the rest of this
                // demand cannot either: with 5 wanted and 3 placed, 2 are added. The sum is needed
                // because several demands may name the same class and subject.
                plan.unplaced[joined(demand.classId, demand.subjectId)] += demand.periodsPerWeek - placed;
                break;
            }
            const int day = (*best)[3];
            const int period = (*best)[4];
            classCells.insert({demand.classId, day, period});
            if (demand.teacherPersonId) {
                teacherCells.insert({*demand.teacherPersonId, day, period});
                // From now on this day is preferred for the teacher's later lessons, in other
                // classes too.
                workingDays[*demand.teacherPersonId].insert(day);
            }
            ++subjectOnDay[joined(demand.classId, demand.subjectId, day)];
            ++classOnDay[joined(demand.classId, QString::number(day))];
            plan.slots.append({demand.classId, demand.subjectId, demand.teacherPersonId, day, period});
        }
        if (control)
            ++control->demandsDone;
    }
    // Slots were appended in placement order, largest demand first, so they need sorting for the
    // order the plan promises.
    std::stable_sort(plan.slots.begin(), plan.slots.end(), [](const SchoolSlot& a, const SchoolSlot& b) {
        const int byClass = QString::compare(a.classId, b.classId, Qt::CaseSensitive);
        if (byClass != 0)
            return byClass < 0;
        return std::tie(a.day, a.period) < std::tie(b.day, b.period);
    });
    return plan;
}

} // namespace quillora::domain::timetable
