/*
 * Shapes rows of marks into subject summaries, ranks a class by its pupils' mean averages and
 * writes the browser's figures. A row's score is brought to the grading scale once, while
 * grouping, so the later means need no maximum. The subject and term means share one helper, which
 * hands the lines to the report computation's average rule. The tally is filled pupil by pupil
 * first and asked for a standing afterwards.
 */
#include "features/assessment/domain/student_grades.h"

#include "features/assessment/domain/mark_sheet_figures.h"
#include "quillora_domain/grading/grading_schema.h"
#include "quillora_domain/reportcards/report_computation.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace quillora::assessment {
namespace {

constexpr double kScale = grading::CumulativeAverageSchema.scale;
constexpr double kDefaultMax = 20;

// The plain mean of the lines' scores on the scale (they are on it already), none without any.
std::optional<double> plainMean(const QList<const MarkLine*>& lines)
{
    QList<reportcards::MarkItem> items;
    for (const MarkLine* line : lines)
        items.append({kScale, line->score, 1});
    return reportcards::ReportComputation::ruleMark(
        {std::nullopt, reportcards::SequenceRuleKind::average}, false, {}, items, kScale);
}

} // namespace

QList<SubjectSummary> groupMarks(const QList<GradeRow>& rows)
{
    QList<SubjectSummary> summaries;
    for (const GradeRow& row : rows) {
        // Rows without a subject share one group under the empty name.
        const QString subject = row.subject.value_or(QString());
        const double max = row.maxScore.value_or(kDefaultMax);
        auto found = std::find_if(summaries.begin(), summaries.end(),
            [&](const SubjectSummary& summary) { return summary.subject == subject; });
        if (found == summaries.end()) {
            summaries.append(SubjectSummary {subject, {}, max, std::nullopt});
            // Appending may move the list's storage, so the iterator is taken again.
            found = summaries.end() - 1;
        }
        found->max = max;
        // The one scaling rule of marks: a score out of its assessment's maximum, on the grading scale.
        const std::optional<double> score = row.score
            ? reportcards::ReportComputation::ruleMark(
                {std::nullopt, reportcards::SequenceRuleKind::direct}, false, {max, row.score, 1}, {}, kScale)
            : std::nullopt;
        found->marks.append(
            MarkLine {subject, row.termId.value_or(QString()), row.assessment.value_or(QString()), score});
    }
    // Averages wait until all rows are placed, since the rows of one subject need not be adjacent.
    for (SubjectSummary& summary : summaries) {
        QList<const MarkLine*> lines;
        for (const MarkLine& line : summary.marks)
            lines.append(&line);
        summary.average = plainMean(lines);
    }
    return summaries;
}

// Each call counts as one term: 12 and then 14 leave a sum of 26 over 2 terms, a mean of 13.
// Adding the same term twice would weigh it double.
void StandingTally::add(const QString& studentId, double generalAverage)
{
    auto found
        = std::find_if(m_pupils.begin(), m_pupils.end(), [&](const Pupil& pupil) { return pupil.id == studentId; });
    if (found == m_pupils.end()) {
        m_pupils.append(Pupil {studentId, 0, 0});
        found = m_pupils.end() - 1;
    }
    found->sum += generalAverage;
    ++found->terms;
}

std::optional<ClassStanding> StandingTally::standingOf(const QString& studentId) const
{
    std::optional<double> own;
    double total = 0;
    for (const Pupil& pupil : m_pupils) {
        // terms is at least 1 here, because add creates the entry and counts it in the same call.
        const double mean = pupil.sum / pupil.terms;
        total += mean;
        if (pupil.id == studentId)
            own = mean;
    }
    if (!own)
        return std::nullopt;
    // The same division gave `own`, so the pupil is not counted as above themselves. With means
    // 15, 13 and 13, both pupils at 13 have one above them and rank 2 of 3.
    const auto above = std::count_if(
        m_pupils.begin(), m_pupils.end(), [&](const Pupil& pupil) { return pupil.sum / pupil.terms > *own; });
    return ClassStanding {int(above) + 1, int(m_pupils.size()), total / double(m_pupils.size()), *own};
}

std::optional<double> termAverage(const SubjectSummary& summary, const QString& termId)
{
    QList<const MarkLine*> lines;
    for (const MarkLine& line : summary.marks)
        if (line.termId == termId)
            lines.append(&line);
    return plainMean(lines);
}

std::optional<double> scoreOf(const SubjectSummary& summary, const QString& assessment)
{
    // An unmarked first match ends the search with none; a later line of the same name is not
    // tried.
    for (const MarkLine& line : summary.marks)
        if (line.assessment == assessment)
            return line.score;
    return std::nullopt;
}

QStringList assessmentNames(const QList<SubjectSummary>& summaries)
{
    QStringList names;
    for (const SubjectSummary& summary : summaries)
        for (const MarkLine& line : summary.marks)
            if (!names.contains(line.assessment))
                names.append(line.assessment);
    return names;
}

QString pupilDetails(const GradePupil& pupil)
{
    QStringList parts;
    for (const QString& part : {pupil.code, pupil.className})
        if (!part.isEmpty())
            parts.append(part);
    return parts.join(u"  ·  "_s);
}

QString gradeFigure(std::optional<double> value)
{
    if (!value)
        return QString();
    // Wholeness is tested before rounding, which is why 14.96 keeps a decimal and 15 does not.
    if (*value == std::trunc(*value))
        return MarkSheetFigures::noDecimals(*value);
    return MarkSheetFigures::fixed(*value, 1);
}

QString gradeDelta(double difference)
{
    // The sign comes from the unrounded difference and the digits from its size, so a small
    // negative keeps its minus in front of 0.0.
    return (difference >= 0 ? u"+"_s : u"-"_s) + MarkSheetFigures::fixed(std::abs(difference), 1);
}

} // namespace quillora::assessment
