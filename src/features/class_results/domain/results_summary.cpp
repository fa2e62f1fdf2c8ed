/*
 * Turns per-class running totals into a ranked summary. ClassTotals::add collects one card at a
 * time, then foldSummary averages each pupil, sorts all of them together, ranks them and splits
 * them back into classes. The helpers that pick the best and the lowest rely on that sort order,
 * and valedictorians and passRate read only the finished summary.
 */
#include "features/class_results/domain/results_summary.h"

#include "quillora_domain/grading/decimal_rounding.h"
#include "quillora_domain/grading/grading_schema.h"

#include <QHashFunctions>

#include <algorithm>

namespace quillora::class_results {
namespace {

constexpr qsizetype kShown = 5;
constexpr qsizetype kSupportFrom = 10; // "needs support" only in groups larger than this

// Needs its input best first. With 11 pupils it takes places 7 to 11 and returns them as 11, 10,
// 9, 8, 7; with 10 it returns nothing, so the lowest five never overlap the best five.
QList<PupilResult> lowestFirst(const QList<PupilResult>& ranked)
{
    if (ranked.size() <= kSupportFrom)
        return {};
    QList<PupilResult> lowest = ranked.mid(ranked.size() - kShown);
    std::reverse(lowest.begin(), lowest.end());
    return lowest;
}

double mean(const QList<PupilResult>& entries)
{
    double sum = 0;
    for (const PupilResult& entry : entries)
        sum += entry.average;
    return entries.isEmpty() ? 0 : sum / double(entries.size());
}

} // namespace

// Hashing has_value as well separates an absent id from an empty one, which operator== also treats
// as different.
size_t qHash(const SummaryKey& key, size_t seed) noexcept
{
    return qHashMulti(seed, key.levelId.value_or(QString()), key.levelId.has_value(), key.schoolId,
        key.subClassId.value_or(QString()), key.subClassId.has_value(), key.termIds);
}

void ClassTotals::add(const QString& studentId, const QString& name, double generalAverage)
{
    auto found = pupils.find(studentId);
    if (found == pupils.end()) {
        // The hash has no stable iteration order, so the ids are also listed here, once per pupil,
        // on the first card.
        order.append(studentId);
        pupils.insert(studentId, PupilTotal {1, name, generalAverage});
        return;
    }
    found->n += 1;
    found->sum += generalAverage;
}

ResultsSummary foldSummary(const QList<ClassTotals>& classes)
{
    struct Entry {
        PupilResult result;
        // Remembers the source class, because the sort below mixes the classes.
        qsizetype classIndex = 0;
    };
    QList<Entry> entries;
    for (qsizetype c = 0; c < classes.size(); ++c) {
        const ClassTotals& totals = classes[c];
        for (const QString& id : totals.order) {
            const PupilTotal& pupil = totals.pupils[id];
            if (pupil.n > 0)
                entries.append({PupilResult {pupil.sum / pupil.n, totals.className, pupil.name, 0, id}, c});
        }
    }
    if (entries.isEmpty())
        return {};
    // Stable, so equal averages keep class order and, within a class, the order first seen.
    std::stable_sort(entries.begin(), entries.end(),
        [](const Entry& a, const Entry& b) { return a.result.average > b.result.average; });
    ResultsSummary summary;
    QList<QList<PupilResult>> byClass(classes.size());
    double sum = 0;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        PupilResult& result = entries[i].result;
        // The previous entry already has its rank, so a tie copies it and the next distinct
        // average takes its position: 15, 12, 12, 9 give 1, 2, 2, 4. The averages are compared
        // unrounded.
        result.rank
            = i > 0 && result.average == entries[i - 1].result.average ? entries[i - 1].result.rank : int(i + 1);
        sum += result.average;
        if (result.average >= grading::CumulativeAverageSchema.passMark)
            ++summary.passing;
        // Appended in sorted order, so each class list is best first too, while its ranks stay
        // those of the whole scope.
        byClass[entries[i].classIndex].append(result);
    }
    QList<PupilResult> ranked;
    ranked.reserve(entries.size());
    for (const Entry& entry : entries)
        ranked.append(entry.result);
    summary.counted = int(ranked.size());
    // Each pupil weighs the same, not each class: 2 pupils at 15 and 8 at 10 give 110 / 10 = 11,
    // not 12.5.
    summary.schoolAverage = sum / double(ranked.size());
    summary.top = ranked.mid(0, kShown);
    summary.bottom = lowestFirst(ranked);
    for (qsizetype c = 0; c < classes.size(); ++c) {
        const QList<PupilResult>& pupils = byClass[c];
        if (pupils.isEmpty())
            continue;
        summary.classes.append(ClassResult {mean(pupils), lowestFirst(pupils), classes[c].className,
            classes[c].levelName, int(pupils.size()), classes[c].subClassId, pupils.mid(0, kShown)});
    }
    std::stable_sort(summary.classes.begin(), summary.classes.end(),
        [](const ClassResult& a, const ClassResult& b) { return a.average > b.average; });
    return summary;
}

QList<PupilResult> valedictorians(const ResultsSummary& summary)
{
    QList<PupilResult> best;
    // Looks only at `top`, so it returns at most five. first() is reached only when the list has
    // an entry.
    for (const PupilResult& entry : summary.top)
        if (entry.average == summary.top.first().average)
            best.append(entry);
    return best;
}

int passRate(const ResultsSummary& summary)
{
    if (summary.counted == 0)
        return 0;
    // 100.0 forces a floating-point division: 2 of 3 gives 66.67 and so 67, and 1 of 8 gives 12.5
    // and so 13.
    return int(grading::roundHalfAwayFromZero(summary.passing * 100.0 / summary.counted, 0));
}

} // namespace quillora::class_results
