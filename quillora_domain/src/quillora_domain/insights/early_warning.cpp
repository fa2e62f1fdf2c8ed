/*
 * Turns a pupil's signals into reasons with points, then into a score and a level. Three
 * independent helpers each yield a factor or nothing; score() gathers what they yield, orders it
 * and sums it, and scoreCohort() ranks the results. Nothing is kept between calls. With the
 * default model, a rate of 0.72, an average of 7.5 on a pass mark of 10 and 3 failing subjects
 * give 8 + 10 + 15 = 33, which is medium.
 */
#include "quillora_domain/insights/early_warning.h"

#include "quillora_domain/grading/decimal_text.h"

#include <algorithm>
#include <cmath>

namespace quillora::insights {

namespace {

// Factors of half a point or less are noise in the signals, not a reason.
constexpr double earlyWarningPointCut = 0.5;

QString earlyWarningWhole(double value)
{
    return grading::fixedDecimalText(value, 0);
}

// The missing share of the reference: 7.5 against 10 gives 0.25. The clamp keeps a negative value
// at a full shortfall of 1. The reference must not be zero, since it is the divisor.
double earlyWarningShortfall(double value, double reference)
{
    return std::clamp((reference - value) / reference, 0.0, 1.0);
}

std::optional<RiskFactor> attendanceFactor(const EarlyWarningModel& model, std::optional<double> rate)
{
    // Written as a negated "less than" so that a NaN rate also yields no factor.
    if (!rate || !(*rate < model.attendanceThreshold))
        return std::nullopt;
    const double points = earlyWarningShortfall(*rate, model.attendanceThreshold) * model.attendanceWeight;
    // With the default model a rate of 0.89 gives about 0.44 points and is dropped, so a pupil
    // just under the threshold gets no reason line.
    if (!(points > earlyWarningPointCut))
        return std::nullopt;
    return RiskFactor {QStringLiteral("Attendance %1% (below %2%)")
                           .arg(earlyWarningWhole(*rate * 100), earlyWarningWhole(model.attendanceThreshold * 100)),
        points};
}

std::optional<RiskFactor> averageFactor(const EarlyWarningModel& model, const StudentRiskInput& input)
{
    // The pass mark must be positive because the shortfall divides by it.
    if (!input.average || !(*input.average < input.passMark) || !(input.passMark > 0))
        return std::nullopt;
    const double points = earlyWarningShortfall(*input.average, input.passMark) * model.averageWeight;
    if (!(points > earlyWarningPointCut))
        return std::nullopt;
    return RiskFactor {QStringLiteral("Average %1/%2 (below pass)")
                           .arg(grading::fixedDecimalText(*input.average, 1), earlyWarningWhole(input.scale)),
        points};
}

std::optional<RiskFactor> failingFactor(const EarlyWarningModel& model, int failing)
{
    if (failing <= 0)
        return std::nullopt;
    // The cap limits the points, not the count in the label: 6 subjects at 5 points read "6
    // failing subjects" but add 20, not 30.
    const double points = std::clamp(failing * model.pointsPerFailingSubject, 0.0, model.failingSubjectCap);
    const QString label
        = failing == 1 ? QStringLiteral("1 failing subject") : QStringLiteral("%1 failing subjects").arg(failing);
    return RiskFactor {label, points};
}

} // namespace

QString riskLevelLabel(RiskLevel level)
{
    switch (level) {
    case RiskLevel::high:
        return QStringLiteral("High");
    case RiskLevel::medium:
        return QStringLiteral("Medium");
    case RiskLevel::low:
        break;
    }
    return QStringLiteral("Low");
}

QString RiskFactor::toString() const
{
    return QStringLiteral("%1 (+%2)").arg(label, earlyWarningWhole(points));
}

StudentRiskScore EarlyWarningModel::score(const StudentRiskInput& input) const
{
    StudentRiskScore result {.studentId = input.studentId, .displayName = input.displayName};
    for (const std::optional<RiskFactor>& factor : {attendanceFactor(*this, input.attendanceRate),
             averageFactor(*this, input), failingFactor(*this, input.failingSubjects)}) {
        if (factor)
            result.factors.append(*factor);
    }
    // Stable, so factors with equal points stay in the order attendance, average, failing
    // subjects.
    std::stable_sort(result.factors.begin(), result.factors.end(),
        [](const RiskFactor& a, const RiskFactor& b) { return a.points > b.points; });
    double sum = 0;
    for (const RiskFactor& factor : std::as_const(result.factors))
        sum += factor.points;
    result.score = std::clamp(sum, 0.0, 100.0);
    // The level is taken from the unrounded score: 59.8 stays medium even where a screen would
    // print 60.
    result.level = result.score >= highThreshold ? RiskLevel::high
        : result.score >= mediumThreshold        ? RiskLevel::medium
                                                 : RiskLevel::low;
    return result;
}

QList<StudentRiskScore> EarlyWarningModel::scoreCohort(const QList<StudentRiskInput>& inputs) const
{
    QList<StudentRiskScore> scores;
    scores.reserve(inputs.size());
    for (const StudentRiskInput& input : inputs)
        scores.append(score(input));
    std::stable_sort(scores.begin(), scores.end(),
        [](const StudentRiskScore& a, const StudentRiskScore& b) { return a.score > b.score; });
    return scores;
}

} // namespace quillora::insights
