#pragma once

#include "quillora_domain/reportcards/report_card_document.h"
#include "quillora_domain/reportcards/report_input.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace quillora::reportcards {

// How a sequence column of the mark sheet derives its mark from the other tests of its sequence.
enum class SequenceRuleKind {
    direct, // the column holds the mark itself
    average, // unweighted mean of the tests
    weighted, // mean of the tests weighted by their weights
    sum, // total score over total maximum
    best, // mean of the best N tests
};

// The name an assessment row stores for a rule: "direct", "average", "weighted", "sum" or "best".
QString sequenceRuleName(SequenceRuleKind kind);
// The rule a stored name stands for; "direct" for none or a name that matches no rule.
SequenceRuleKind sequenceRuleKindNamed(const std::optional<QString>& name);

// The rule of one sequence column.
struct SequenceRule {
    std::optional<int> bestN; // `best`: how many tests count; all of them when none
    SequenceRuleKind rule = SequenceRuleKind::average;
};

// One test's score of one pupil, with the test's maximum and weight.
struct MarkItem {
    double maxScore = 20;
    std::optional<double> score;
    double weight = 1;
};

// One column mark of a subject, with the column's term and weight, for subject averages.
struct PeriodItem {
    std::optional<double> mark;
    QString termId;
    double weight = 1;
};

// The computation of report cards from the rows of one class: every column mark, subject average, class
// statistic, rank and general average. Pure: it reads only its arguments and reports no error, rows that refer
// to nothing being ignored. A missing score counts as 0 only in a closed pair (sequence and offering).
namespace ReportComputation {

// One card per entry of `input.students`, in that order; none without pupils or offerings. On annual cards
// (`meanOfTerms`) `anchorTermId` names the term whose columns the cards show, and `terms` the terms averaged.
// `rules` gives the rule of every sequence column by its assessment id.
QList<ReportCardDocument> run(const ReportInput& input, const std::optional<QString>& anchorTermId,
    const QHash<QString, SequenceRule>& rules, const QList<YearTerm>& terms);

// One pupil's mark in one sequence of one subject on `scale`: the sequence column (`direct`) combined with the
// other tests by `rule`; none when nothing counts. With `closed` a missing score counts as 0.
std::optional<double> ruleMark(
    const SequenceRule& rule, bool closed, const MarkItem& direct, const QList<MarkItem>& tests, double scale);

// The weighted mean of the scores brought to `scale`; items without a maximum or weight are skipped, as are
// items without a score unless `closed`.
std::optional<double> sequenceMark(const QList<MarkItem>& items, bool closed, double scale);

// A subject average of column marks: their weighted mean, or with `meanOfTerms` the plain mean of each term's
// weighted mean (unrounded).
std::optional<double> periodAverage(
    const QList<PeriodItem>& items, YearAverageMethod method = YearAverageMethod::allSequences);

// The rounding of every report figure: one decimal for averages, two for weighted products; halves away from
// zero after a nudge of 1e-9, so 2.25 gives 2.3, -2.25 gives -2.3 and 1.005 gives 1.01.
double round1(double value);
double round2(double value);

} // namespace ReportComputation

} // namespace quillora::reportcards
