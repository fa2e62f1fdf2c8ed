// The marks of one sequence column, the stored names of their rules, and the rounding of report figures.
#include "quillora_domain/grading/decimal_rounding.h"
#include "quillora_domain/reportcards/report_computation.h"

#include <algorithm>
#include <vector>

using namespace Qt::StringLiterals;

namespace quillora::reportcards {

namespace {

// Both lookups below read this one table, so a name written by sequenceRuleName reads back as the
// same rule. An enumerator without a row here would be written as "direct".
constexpr std::pair<SequenceRuleKind, QStringView> kRuleNames[]
    = {{SequenceRuleKind::direct, u"direct"}, {SequenceRuleKind::average, u"average"},
        {SequenceRuleKind::weighted, u"weighted"}, {SequenceRuleKind::sum, u"sum"}, {SequenceRuleKind::best, u"best"}};

} // namespace

QString sequenceRuleName(SequenceRuleKind kind)
{
    for (const auto& [rule, name] : kRuleNames) {
        if (rule == kind)
            return name.toString();
    }
    return u"direct"_s;
}

SequenceRuleKind sequenceRuleKindNamed(const std::optional<QString>& name)
{
    for (const auto& [rule, ruleName] : kRuleNames) {
        // The match is exact and case-sensitive: "best" is found, while "Best" falls through to
        // `direct`.
        if (name && *name == ruleName)
            return rule;
    }
    return SequenceRuleKind::direct;
}

} // namespace quillora::reportcards

namespace quillora::reportcards::ReportComputation {

namespace {

// How many tests `best` may keep, whatever the rule asks.
constexpr int kMostBestTests = 1 << 20;

// The tests that have a maximum and count for the pupil (a missing score as 0 when closed), as (score, maximum).
template <typename Visit> void forCountingTests(const QList<MarkItem>& tests, bool closed, Visit visit)
{
    for (const MarkItem& test : tests) {
        // Skipping tests without a positive maximum here lets bestMark divide by `maxScore`
        // unchecked.
        if (test.maxScore <= 0 || (!test.score && !closed))
            continue;
        visit(test.score.value_or(0), test.maxScore);
    }
}

std::optional<double> directMark(const MarkItem& direct, bool closed, double scale)
{
    if (direct.maxScore <= 0 || (!direct.score && !closed))
        return std::nullopt;
    return direct.score.value_or(0) / direct.maxScore * scale;
}

std::optional<double> sumMark(const QList<MarkItem>& tests, bool closed, double scale)
{
    double scores = 0;
    double maxima = 0;
    forCountingTests(tests, closed, [&](double score, double maxScore) {
        scores += score;
        maxima += maxScore;
    });
    if (maxima <= 0)
        return std::nullopt;
    // Dividing the totals gives tests with a larger maximum more influence: 8 of 10 and 10 of 30
    // on a scale of 20 give 18 / 40 * 20 = 9, where `average` gives about 11.33.
    return scores / maxima * scale;
}

std::optional<double> bestMark(const QList<MarkItem>& tests, bool closed, double scale, std::optional<int> bestN)
{
    std::vector<double> marks;
    // Marks are brought to `scale` before sorting, so that tests with different maxima compare
    // fairly.
    forCountingTests(tests, closed, [&](double score, double maxScore) { marks.push_back(score / maxScore * scale); });
    if (marks.empty())
        return std::nullopt;
    std::sort(marks.begin(), marks.end(), std::greater<>());
    // The lower bound of 1 is applied before the cast, so a zero or negative `bestN` keeps one
    // test instead of wrapping to a huge count. A `bestN` above the number of marks keeps them
    // all. With marks 16, 12 and 9, a `bestN` of 2 gives 14.
    const auto kept = std::min<std::size_t>(
        std::size_t(std::clamp(bestN.value_or(int(marks.size())), 1, kMostBestTests)), marks.size());
    double total = 0;
    for (std::size_t i = 0; i < kept; ++i)
        total += marks[i];
    return total / double(kept);
}

// The weighted mean of the scores brought to `scale`, every weight taken as 1 with `unitWeights`.
std::optional<double> meanMark(const QList<MarkItem>& items, bool closed, double scale, bool unitWeights)
{
    double sum = 0;
    double weights = 0;
    for (const MarkItem& item : items) {
        // With `unitWeights` a test of weight 0 still counts; otherwise the check below drops it.
        const double weight = unitWeights ? 1.0 : item.weight;
        if (item.maxScore <= 0 || weight <= 0 || (!item.score && !closed))
            continue;
        sum += item.score.value_or(0) / item.maxScore * scale * weight;
        // A missing score in a closed pair adds nothing to `sum` but still adds its weight: 15 of
        // 20 with weight 2 and a missing score with weight 1 give 30 / 3 = 10 on a scale of 20,
        // against 15 while open.
        weights += weight;
    }
    if (weights <= 0)
        return std::nullopt;
    return sum / weights;
}

} // namespace

std::optional<double> sequenceMark(const QList<MarkItem>& items, bool closed, double scale)
{
    return meanMark(items, closed, scale, false);
}

std::optional<double> ruleMark(
    const SequenceRule& rule, bool closed, const MarkItem& direct, const QList<MarkItem>& tests, double scale)
{
    // Only `direct` reads the column's own item; the other rules work from `tests` alone.
    switch (rule.rule) {
    case SequenceRuleKind::direct:
        return directMark(direct, closed, scale);
    case SequenceRuleKind::average:
        return meanMark(tests, closed, scale, true);
    case SequenceRuleKind::weighted:
        return meanMark(tests, closed, scale, false);
    case SequenceRuleKind::sum:
        return sumMark(tests, closed, scale);
    case SequenceRuleKind::best:
        return bestMark(tests, closed, scale, rule.bestN);
    }
    return std::nullopt;
}

// The mark functions above return unrounded values, so rounding is left to the caller.
double round1(double value)
{
    return grading::roundReportFigure(value, 1);
}

double round2(double value)
{
    return grading::roundReportFigure(value, 2);
}

} // namespace quillora::reportcards::ReportComputation
