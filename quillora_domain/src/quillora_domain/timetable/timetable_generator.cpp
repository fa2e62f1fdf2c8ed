/*
 * Places lessons one by one, with demands in the order given. Each goes to the day with the fewest
 * lessons of its subject, then the fewest placed lessons overall, and takes that day's first free
 * period.
 */
#include "quillora_domain/timetable/timetable_generator.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <optional>
#include <tuple>

namespace quillora::domain::timetable {

QString GeneratedSlot::toString() const
{
    return QStringLiteral("GeneratedSlot(") + subjectId + QStringLiteral(", d") + QString::number(day)
        + QStringLiteral(" p") + QString::number(period) + u')';
}

size_t qHash(const GeneratedSlot& slot, size_t seed)
{
    // Uses the same fields as the equality operator, so equal slots hash alike.
    return qHashMulti(seed, slot.subjectId, slot.day, slot.period);
}

TimetablePlan TimetableGenerator::generate(const QList<SubjectDemand>& demands, const OccupiedCells& occupied) const
{
    OccupiedCells taken = occupied;
    QHash<QString, std::array<int, kDays + 1>> subjectOnDay;
    // Counts only lessons placed in this run; the occupied cells do not weigh in. Index 0 is
    // unused, so days 1..5 index directly.
    std::array<int, kDays + 1> dayLoad {};
    const auto firstFreePeriod = [&taken](int day) -> std::optional<int> {
        for (int period = 1; period <= kPeriods; ++period) {
            if (!taken.contains({day, period}))
                return period;
        }
        return std::nullopt;
    };

    TimetablePlan plan;
    for (const auto& demand : demands) {
        // A subject listed twice continues with its earlier counts.
        auto& perDay = subjectOnDay[demand.subjectId];
        for (int placed = 0; placed < demand.periodsPerWeek; ++placed) {
            int chosenDay = 0;
            int chosenPeriod = 0;
            for (int day = 1; day <= kDays; ++day) {
                const auto period = firstFreePeriod(day);
                if (!period)
                    continue;
                // The strict comparison keeps the earlier day on a tie: in an empty week the first
                // lesson goes to day 1, the second to day 2.
                if (chosenDay == 0
                    || std::tie(perDay[day], dayLoad[day]) < std::tie(perDay[chosenDay], dayLoad[chosenDay])) {
                    chosenDay = day;
                    chosenPeriod = *period;
                }
            }
            // Every day is full, so the plan ends up with fewer lessons than asked for.
            if (chosenDay == 0)
                break;
            taken.insert({chosenDay, chosenPeriod});
            ++perDay[chosenDay];
            ++dayLoad[chosenDay];
            plan.slots.append({demand.subjectId, chosenDay, chosenPeriod});
        }
    }
    std::stable_sort(plan.slots.begin(), plan.slots.end(),
        [](const auto& a, const auto& b) { return std::tie(a.day, a.period) < std::tie(b.day, b.period); });
    return plan;
}

} // namespace quillora::domain::timetable
